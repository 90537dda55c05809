#pragma once

#include <string_view>

namespace mv::webview {

/// The scripts injected into every document of a view, shipped as .js files beside this
/// header and built into the program.
extern const std::string_view kBridgeScript;
extern const std::string_view kPageGuardScript;
extern const std::string_view kMessageBoxScript;
/// An expression whose promise gives the monitors (`MonitorArea` fields).
extern const std::string_view kMonitorsExpression;

/// The name under which bridge.js finds the host's binding.
inline constexpr std::string_view kBridgeBindingName = "__mvHostPost";

}  // namespace mv::webview
