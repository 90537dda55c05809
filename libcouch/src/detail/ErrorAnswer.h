#pragma once

// The failure answer of the text operations: "error_" + the failure's message, with the secrets
// masked where they stand as secrets. The client's errors come with the server's words judged
// already; the library's own messages (files, folders, steps) are its own words and stay whole.

#include <string>
#include <string_view>

namespace mv::mvcouch::detail {

std::string ErrorAnswer(std::string_view message);

}  // namespace mv::mvcouch::detail
