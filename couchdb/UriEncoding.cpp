/*
 * Rewrites text byte by byte for request addresses: one shared loop asks a test passed in by each
 * public function whether a byte stays as it is, and escapes the others.
 */
#include "couchdb/UriEncoding.h"

namespace mv {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsAlphaNumeric(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsIn(unsigned char c, std::string_view set) {
    return c != 0 && set.find(static_cast<char>(c)) != std::string_view::npos;
}

void AppendEscaped(std::string& out, unsigned char c) {
    out += '%';
    // The unsigned type keeps both indexes within 0 to 15: byte 0xE9 gives 14 and 9, hence "%E9".
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0x0F];
}

template <typename KeepFn>
std::string Encode(std::string_view text, KeepFn keep, bool blankAsPlus) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (keep(c)) out += ch;
        else if (c == ' ' && blankAsPlus) out += '+';
        else AppendEscaped(out, c);
    }
    return out;
}

}  // namespace

std::string EncodeURIComponent(std::string_view text) {
    // A literal "+" is not kept but becomes "%2B", so it stays distinct from a blank.
    return Encode(
        text, [](unsigned char c) { return IsAlphaNumeric(c) || IsIn(c, "!'()*-._~"); }, true);
}

std::string EncodeWholeUrl(std::string_view url) {
    // Keeping "%" leaves existing escapes alone: "a%20b c" becomes "a%20b%20c", not "a%2520b%20c".
    return Encode(
        url, [](unsigned char c) { return IsAlphaNumeric(c) || IsIn(c, "-._~:/?#[]@!$&'()*+,;=%"); }, false);
}

std::string EncodePathSegment(std::string_view segment) {
    return Encode(
        segment, [](unsigned char c) { return IsAlphaNumeric(c) || IsIn(c, "-._~!$&'()*,;=:@"); }, false);
}

std::string EncodeUserInfo(std::string_view text) {
    return Encode(
        text, [](unsigned char c) { return IsAlphaNumeric(c) || IsIn(c, "-._~"); }, false);
}

}  // namespace mv
