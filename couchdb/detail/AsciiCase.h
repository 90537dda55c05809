#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace mv::detail {

/// The text with the ASCII letters A-Z in lower case; every other byte as it is.
inline std::string AsciiLowerCase(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
    return lower;
}

}  // namespace mv::detail
