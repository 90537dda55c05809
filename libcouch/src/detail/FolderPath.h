#pragma once

#include <string>

namespace mv::mvcouch::detail {

/// `folder` with "/" appended when it does not end in one, followed by `name`.
std::string InFolder(const std::string& folder, const std::string& name);

}  // namespace mv::mvcouch::detail
