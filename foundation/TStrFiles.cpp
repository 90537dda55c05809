/*
 * Reads and writes whole text files and loads text resources, producing UTF-8 in each case.
 * Reading files and resources shares one fallback: bytes that are not valid UTF-8 go through
 * AnsiUpToZero. Resources may also be UTF-16, which DecodeResource recognises by the leading
 * byte-order mark.
 */
#include "foundation/TStr.h"

#include "foundation/AnsiText.h"
#include "foundation/Resources.h"
#include "foundation/detail/AtomicFile.h"

#include <stdexcept>
#include <system_error>

namespace mv {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";

// Without a zero byte, find returns npos and substr then takes the whole text.
std::string AnsiUpToZero(std::string_view bytes) { return AnsiToUtf8(bytes.substr(0, bytes.find('\0'))); }

/// UTF-16 (without its byte-order mark) to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    // Joins two bytes into one unit; the caller must make sure that i + 1 is still inside the
    // text.
    auto unit = [&](std::size_t i) {
        auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
    };
    std::string out;
    // Writes one code point in one to four bytes. The first byte carries the length mark and the
    // top bits, the following ones six bits each: 0xE9 becomes C3 A9.
    auto append = [&out](unsigned cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | cp >> 6);
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | cp >> 12);
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | cp >> 18);
            out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
            out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    // A single byte left over at the end forms no unit and is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned cp = static_cast<unsigned>(unit(i));
        // The test on i + 3 makes sure that a complete second unit follows; a high surrogate at
        // the very end falls through to the replacement character.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
            unsigned low = static_cast<unsigned>(unit(i + 2));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600.
                append(0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00));
                // Skips the second unit of the pair; the loop itself steps over the first.
                i += 2;
                continue;
            }
        }
        append(cp >= 0xD800 && cp <= 0xDFFF ? 0xFFFD : cp);
    }
    return out;
}

/// A resource's bytes as text: by its byte-order mark, else as UTF-8 when valid, else 8-bit text.
std::string DecodeResource(std::string_view bytes) {
    if (bytes.starts_with(kUtf8Bom)) return std::string(bytes.substr(kUtf8Bom.size()));
    if (bytes.starts_with(kUtf16LeBom)) return Utf16ToUtf8(bytes.substr(2), false);
    if (bytes.starts_with(kUtf16BeBom)) return Utf16ToUtf8(bytes.substr(2), true);
    return IsValidUtf8(bytes) ? std::string(bytes) : AnsiUpToZero(bytes);
}

}  // namespace

std::string TStr::ReadUnicodeSafe(const std::filesystem::path& filePath) {
    std::string bytes;
    try {
        bytes = detail::ReadWholeFile(filePath);
    } catch (const std::system_error& e) {
        // Turns the system error into the exception type callers are promised, keeping path and
        // cause in the message.
        throw std::runtime_error("Error reading file " + filePath.string() + ": " + e.code().message());
    }
    if (IsValidUtf8(bytes)) return bytes;
    return AnsiUpToZero(bytes);
}

void TStr::WriteUnicodeSafe(const std::filesystem::path& filePath) const {
    detail::ReplaceFileAtomically(filePath, FStr);
}

std::string TStr::ReadTextResource(std::string_view name) {
    auto bytes = FindResource(name);
    if (!bytes) throw EResNotFound(name);
    std::string text = DecodeResource(*bytes);
    // Runs on the decoded text because in UTF-16 a byte such as 0x0A can be half of another
    // character. Nothing is put in place of the removed characters, so words on neighbouring lines
    // join up.
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n' || c == '\t'; });
    return text;
}

}  // namespace mv
