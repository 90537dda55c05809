#pragma once

#include <string>
#include <string_view>

namespace mv {

/// True when `bytes` is strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

/// The iconv name of the system's 8-bit code page: the user's locale character set, or
/// "CP1252" when that set has no 8-bit meaning (ASCII of the C locale, UTF-8).
std::string AnsiCodePage();

/// 8-bit text in the system's code page to UTF-8. A byte the code page does not define
/// becomes the character with the same number (as Windows maps undefined code points).
std::string AnsiToUtf8(std::string_view bytes);

/// UTF-8 to 8-bit text in the system's code page; a character without an 8-bit form becomes "?".
std::string Utf8ToAnsi(std::string_view text);

/// Number of characters (code points) of a UTF-8 text.
std::size_t Utf8Length(std::string_view text);

/// The first `count` characters (code points) of a UTF-8 text.
std::string_view Utf8Prefix(std::string_view text, std::size_t count);

}  // namespace mv
