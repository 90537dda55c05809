/*
 * Decodes JSON, HTML and percent escapes in a single left-to-right pass. At each position the
 * first character selects the decoder, which returns the decoded text together with the number of
 * characters it consumed, or nothing when the escape is malformed. The loop then either appends
 * the result and jumps over the escape, or copies one character and moves on. The decoders share
 * no state and check the bounds of the text themselves, so an escape cut off at the end is copied
 * as written.
 */
#include "couchdb/detail/EscapeDecoding.h"

#include <array>
#include <cstdint>
#include <optional>

#include "foundation/Utf8Append.h"

namespace mv::detail {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The number of `digits` hex digits at `at`; nothing when one of them is no hex digit.
std::optional<char32_t> HexNumber(std::string_view text, std::size_t at, std::size_t digits) {
    // Too few characters left counts as malformed, so the loop below cannot read past the end.
    if (at + digits > text.size()) return std::nullopt;
    char32_t value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        const int digit = HexValue(text[i]);
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// A decoded escape: what it stands for and how many characters of the text it took.
struct Decoded {
    std::string text;
    std::size_t length = 0;
};

// \uXXXX, or a surrogate pair \uD83D\uDE00 as one character.
std::optional<Decoded> JsonUnicodeEscape(std::string_view text, std::size_t at) {
    const std::optional<char32_t> first = HexNumber(text, at + 2, 4);
    // A low surrogate is valid only as the second half of a pair, so one met first is refused.
    if (!first || IsLowSurrogate(*first)) return std::nullopt;
    Decoded decoded;
    if (!IsHighSurrogate(*first)) {
        AppendUtf8(decoded.text, *first);
        decoded.length = 6;
        return decoded;
    }
    // The first four digits were read, so at + 6 is at most text.size() and substr cannot throw;
    // at the very end it yields an empty view.
    if (text.substr(at + 6, 2) != "\\u") return std::nullopt;
    const std::optional<char32_t> second = HexNumber(text, at + 8, 4);
    if (!second || !IsLowSurrogate(*second)) return std::nullopt;
    // Each half carries ten bits above 0x10000: D83D gives 0x3D << 10 = 0xF400 and DE00 gives
    // 0x200, together 0x1F600.
    AppendUtf8(decoded.text, 0x10000 + ((*first - 0xD800) << 10) + (*second - 0xDC00));
    decoded.length = 12;
    return decoded;
}

std::optional<Decoded> JsonEscape(std::string_view text, std::size_t at) {
    if (at + 1 >= text.size()) return std::nullopt;
    switch (text[at + 1]) {
    case '"':
        return Decoded{"\"", 2};
    case '\\':
        return Decoded{"\\", 2};
    case '/':
        return Decoded{"/", 2};
    case 'b':
        return Decoded{"\b", 2};
    case 'f':
        return Decoded{"\f", 2};
    case 'n':
        return Decoded{"\n", 2};
    case 'r':
        return Decoded{"\r", 2};
    case 't':
        return Decoded{"\t", 2};
    case 'u':
        return JsonUnicodeEscape(text, at);
    default:
        return std::nullopt;
    }
}

// &#NN; or &#xNN; with at most seven digits, naming a character that is no surrogate.
std::optional<Decoded> NumericReference(std::string_view text, std::size_t at) {
    constexpr std::size_t kMaxDigits = 7;
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digitsStart = i;
    char32_t value = 0;
    // Seven digits give at most 0xFFFFFFF, which cannot overflow value; an eighth digit is left
    // where the semicolon is expected and the reference is refused.
    for (; i < text.size() && i - digitsStart < kMaxDigits; ++i) {
        const int digit = hex ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(digit);
    }
    if (i == digitsStart || i >= text.size() || text[i] != ';') return std::nullopt;
    if (value > kMaxCodePoint || IsHighSurrogate(value) || IsLowSurrogate(value)) return std::nullopt;
    Decoded decoded;
    AppendUtf8(decoded.text, value);
    // Counts from the ampersand through the semicolon: for "&#65;" at 0, i is 4 and the length 5.
    decoded.length = i + 1 - at;
    return decoded;
}

std::optional<Decoded> HtmlReference(std::string_view text, std::size_t at) {
    struct Entity {
        std::string_view name;
        const char* character;
    };
    static constexpr std::array<Entity, 5> kEntities = {
        {{"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}};
    if (text.substr(at, 2) == "&#") return NumericReference(text, at);
    for (const auto& [name, character] : kEntities)
        if (text.substr(at, name.size()) == name) return Decoded{character, name.size()};
    return std::nullopt;
}

std::optional<Decoded> PercentEscape(std::string_view text, std::size_t at) {
    const std::optional<char32_t> byte = HexNumber(text, at + 1, 2);
    if (!byte) return std::nullopt;
    // Yields one raw byte, not a code point, so the UTF-8 sequence %C3%A9 is rebuilt by two
    // successive escapes. The count constructor also keeps the zero byte of %00.
    return Decoded{std::string(1, static_cast<char>(*byte)), 3};
}

std::optional<Decoded> EscapeAt(std::string_view text, std::size_t at) {
    switch (text[at]) {
    case '\\':
        return JsonEscape(text, at);
    case '&':
        return HtmlReference(text, at);
    case '%':
        return PercentEscape(text, at);
    default:
        return std::nullopt;
    }
}

}  // namespace

std::string DecodeEscapesOnce(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    // Decoded text is not scanned again: "%2541" becomes "%41" here, and only another call turns
    // that into "A". Each decoded length is at least 2, so the loop always advances.
    for (std::size_t i = 0; i < text.size();) {
        if (std::optional<Decoded> decoded = EscapeAt(text, i)) {
            out += decoded->text;
            i += decoded->length;
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace mv::detail
