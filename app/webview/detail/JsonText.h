#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace mv::webview::detail {

/// JSON text of any value; text that is not valid UTF-8 is replaced, never thrown on.
inline std::string JsonText(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace mv::webview::detail
