#pragma once

// UTF-16 texts of the library boundary to and from the UTF-8 texts inside.

#include <string>
#include <string_view>

namespace mv::mvcouch::detail {

/// A NUL-terminated UTF-16 text as UTF-8; null is the empty text. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text);
/// UTF-8 as UTF-16; an invalid byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace mv::mvcouch::detail
