#pragma once

// The failure answer of the text operations: "error_" + the failure's message, with every
// address's user information and every password member masked.

#include <string>
#include <string_view>

namespace mv::mvcouch::detail {

std::string ErrorAnswer(std::string_view message);

}  // namespace mv::mvcouch::detail
