/*
 * Converts between UTF-16 and UTF-8 one code point at a time, replacing malformed input instead of
 * failing. Towards UTF-8, a surrogate pair is joined before it is appended. Towards UTF-16,
 * NextCodePoint decodes and moves the position, and AppendUtf16 splits what exceeds 0xFFFF.
 */
#include "detail/Utf16Text.h"

#include <cstdint>

#include "foundation/Utf8Append.h"

namespace mv::mvcouch::detail {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        // U+1F600 leaves 0xF600 here: its upper bits 0x3D give 0xD83D, its low ten bits 0x200 give
        // 0xDE00.
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

/// One code point read from UTF-8 at `pos` (moved past it); kReplacement for an invalid byte.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
    auto lead = static_cast<unsigned char>(text[pos++]);
    if (lead < 0x80) return lead;
    int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : -1;
    if (extra < 0 || pos + extra > text.size()) return kReplacement;
    char32_t code = lead & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        auto next = static_cast<unsigned char>(text[pos + i]);
        // pos has passed only the lead byte, so the bytes after it are read anew: C3 41 gives
        // U+FFFD and then "A".
        if ((next & 0xC0) != 0x80) return kReplacement;
        code = (code << 6) | (next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0x80, 0x800, 0x10000};
    // Refuses overlong forms too: E0 80 AF would give 0x2F, below the 0x800 that three bytes must
    // reach.
    if (code < kSmallest[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return kReplacement;
    pos += extra;
    return code;
}

}  // namespace

std::string Utf16ToUtf8(const char16_t* text) {
    std::string out;
    if (!text) return out;
    for (const char16_t* unit = text; *unit; ++unit) {
        // For the last unit, unit[1] is the terminator, which is no low surrogate.
        if (IsHighSurrogate(unit[0]) && IsLowSurrogate(unit[1])) {
            AppendUtf8(out, 0x10000 + ((char32_t(unit[0]) - 0xD800) << 10) + (char32_t(unit[1]) - 0xDC00));
            ++unit;
        } else if (IsHighSurrogate(*unit) || IsLowSurrogate(*unit)) {
            AppendUtf8(out, kReplacement);
        } else {
            AppendUtf8(out, *unit);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    for (std::size_t pos = 0; pos < text.size();) AppendUtf16(out, NextCodePoint(text, pos));
    return out;
}

}  // namespace mv::mvcouch::detail
