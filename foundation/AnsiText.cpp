/*
 * Converts text between UTF-8 and the 8-bit character set of the user's locale by means of iconv,
 * and checks, counts and cuts UTF-8 text. Both directions go through Convert, whose callback
 * writes a replacement for input iconv rejects and answers how far to skip, so a bad byte never
 * stops a conversion. Counting and cutting look only at which bytes start a character and do not
 * validate.
 */
#include "foundation/AnsiText.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace mv {
namespace {

constexpr std::string_view kFallbackCodePage = "CP1252";

/// Length of the UTF-8 sequence starting at `bytes[i]`, or 0 when it is not valid.
std::size_t Utf8SequenceLength(std::string_view bytes, std::size_t i) {
    // The cast matters where char is signed: 0xC3 would otherwise compare as a negative number.
    auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // range of the second byte
    // Leads 0xC0 and 0xC1 could only spell characters below 0x80, so they fall through to 0.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) {
        // After 0xE0 a second byte below 0xA0 would be an overlong form: E0 9F BF would spell
        // U+07FF, which fits in two bytes.
        length = 3;
        low = 0xA0;
    } else if (lead == 0xED) {
        length = 3;
        high = 0x9F;
    }  // no surrogates
    else if (lead >= 0xE1 && lead <= 0xEF)
        length = 3;
    else if (lead == 0xF0) {
        length = 4;
        low = 0x90;
    } else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) {
        // F4 8F BF BF is U+10FFFF, the last code point.
        length = 4;
        high = 0x8F;
    } else return 0;
    // A sequence cut off by the end of the text is invalid; this test must come before the reads
    // of the following bytes.
    if (i + length > bytes.size()) return 0;
    if (at(i + 1) < low || at(i + 1) > high) return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return length;
}

class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from) : handle_(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle() {
        if (valid()) iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

/// Converts with iconv; at a sequence it cannot convert, `onInvalid` appends a replacement
/// and answers how many input bytes to skip.
template <typename OnInvalid>
std::string Convert(const std::string& to, const std::string& from, std::string_view input, OnInvalid onInvalid) {
    IconvHandle cd(to, from);
    std::string out;
    if (!cd.valid()) {
        // Without a converter the callback handles the whole input; it must answer at least 1 or
        // the loop would not end.
        for (std::size_t i = 0; i < input.size();) i += onInvalid(input.substr(i), out);
        return out;
    }
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = iconv(cd.get(), &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        // E2BIG only means the buffer is full: its content is already in `out`, and the next round
        // goes on where iconv stopped. Other errors, an incomplete sequence at the end included,
        // go to the callback, after the converted text so that the order is kept.
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            std::size_t skip = onInvalid(std::string_view(in, inLeft), out);
            in += skip;
            inLeft -= skip;
            // Puts the converter back into its initial state before it reads on behind the skipped
            // bytes.
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

// Writes at most two bytes, so the code point must be below 0x800; the caller passes a single
// byte's value. 0x81 becomes C2 81.
void AppendCodePoint(std::string& out, unsigned codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

std::string AnsiCodePage() {
    std::string codeset;
    if (locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0))) {
        codeset = nl_langinfo_l(CODESET, user);
        freelocale(user);
    }
    // "ANSI_X3.4-1968" is the name glibc gives the ASCII set of the C locale.
    if (codeset.empty() || codeset == "ANSI_X3.4-1968" || codeset == "UTF-8" || codeset == "utf8")
        return std::string(kFallbackCodePage);
    return codeset;
}

std::string AnsiToUtf8(std::string_view bytes) {
    return Convert("UTF-8", AnsiCodePage(), bytes, [](std::string_view rest, std::string& out) {
        AppendCodePoint(out, static_cast<unsigned char>(rest[0]));
        return std::size_t{1};
    });
}

std::string Utf8ToAnsi(std::string_view text) {
    return Convert(AnsiCodePage(), "UTF-8", text, [](std::string_view rest, std::string& out) {
        out += '?';
        // Skipping the whole sequence gives one "?" per character, not one per byte.
        std::size_t length = Utf8SequenceLength(rest, 0);
        return length == 0 ? std::size_t{1} : length;
    });
}

std::size_t Utf8Length(std::string_view text) {
    std::size_t count = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
    return count;
}

// Cuts just before the character that follows the wanted ones, so continuation bytes stay with
// their lead: "aéb" with count 2 stops at byte 3. A shorter text comes back whole.
std::string_view Utf8Prefix(std::string_view text, std::size_t count) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (seen == count) return text.substr(0, i);
            ++seen;
        }
    }
    return text;
}

}  // namespace mv
