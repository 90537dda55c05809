#include "couchdb/detail/SecretMasking.h"

#include "couchdb/detail/AsciiCase.h"
#include "foundation/Base64.h"

#include <algorithm>
#include <optional>

namespace mv::detail {
namespace {

constexpr std::string_view kMask = "*****";
constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kPasswordName = "password";
constexpr std::string_view kAuthorizationName = "authorization";
constexpr std::string_view kBasicScheme = "basic";
constexpr auto npos = std::string_view::npos;

bool IsSpaceOrControl(unsigned char c) { return c <= ' ' || c == 0x7f; }

// A double quote that closes a JSON string: one without a backslash right before it.
bool IsClosingQuote(std::string_view text, std::size_t i) { return text[i] == '"' && (i == 0 || text[i - 1] != '\\'); }

// Builds the masked copy: everything not replaced is copied through in order.
class MaskedText {
public:
    explicit MaskedText(std::string_view text) : text_(text) { out_.reserve(text.size()); }

    /// Replaces [from, to) with the mask; ranges come in increasing order.
    void Mask(std::size_t from, std::size_t to) {
        out_.append(text_.substr(copied_, from - copied_));
        out_.append(kMask);
        copied_ = to;
    }

    std::string Finish() && {
        out_.append(text_.substr(copied_));
        return std::move(out_);
    }

private:
    std::string_view text_;
    std::string out_;
    std::size_t copied_ = 0;
};

// Every "://" is taken as the start of an address's authority. The password may hold "/", "?",
// "#" and "@", so the user information runs to the last "@" of the address; an "@" later in a
// path hides the host too, which errs on the safe side. Where one address runs into the next
// (no blank between them), both share one measured extent, which keeps the pass linear.
std::string MaskUserInformation(std::string_view text) {
    MaskedText masked(text);
    std::size_t extentEnd = 0;  // where the address measured last ends
    std::size_t lastAt = npos;  // the last "@" before extentEnd
    for (std::size_t mark = text.find(kSchemeEnd); mark != npos;) {
        const std::size_t authority = mark + kSchemeEnd.size();
        if (extentEnd < authority) {
            lastAt = npos;
            for (extentEnd = authority; extentEnd < text.size(); ++extentEnd) {
                const unsigned char c = text[extentEnd];
                if (IsSpaceOrControl(c) || IsClosingQuote(text, extentEnd)) break;
                if (c == '@') lastAt = extentEnd;
            }
        }
        const bool hasUserInformation = lastAt != npos && lastAt >= authority;
        if (hasUserInformation) masked.Mask(authority, lastAt);
        mark = text.find(kSchemeEnd, hasUserInformation ? lastAt : authority);
    }
    return std::move(masked).Finish();
}

// The first double quote at or after a position; positions asked for only grow, so the text
// is scanned once.
class QuoteFinder {
public:
    explicit QuoteFinder(std::string_view text) : text_(text) {}

    /// The position of the quote, npos when there is none.
    std::size_t NextFrom(std::size_t from) {
        if (found_ != npos && found_ >= from) return found_;
        if (exhausted_) return npos;
        found_ = text_.find('"', from);
        exhausted_ = found_ == npos;
        return found_;
    }

private:
    std::string_view text_;
    std::size_t found_ = npos;
    bool exhausted_ = false;
};

std::size_t SkipSpaces(std::string_view text, std::size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return i;
}

// Where the value of a member starts when a name ends at nameEnd ("name"  :  value); npos
// when no colon follows the name.
std::size_t ValueStart(std::string_view text, std::size_t nameEnd) {
    const std::size_t colon = SkipSpaces(text, nameEnd);
    if (colon >= text.size() || text[colon] != ':') return npos;
    return SkipSpaces(text, colon + 1);
}

// The end of a value that is not a string (a number, a literal): the next delimiter.
std::size_t BareValueEnd(std::string_view text, std::size_t start) {
    std::size_t end = start;
    while (end < text.size() && !IsSpaceOrControl(text[end]) && text[end] != ',' && text[end] != '}' &&
           text[end] != ']' && text[end] != '\\')
        ++end;
    return end;
}

// The end of a string's content that starts at `start`, quoted with `level` backslashes before
// its quotes: the first quote with no more backslashes before it. A quote inside the string
// carries more of them; a string never closed runs to the end of the text.
std::size_t QuotedValueEnd(std::string_view text, std::size_t start, std::size_t level) {
    std::size_t run = 0;
    for (std::size_t i = start; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++run;
            continue;
        }
        if (text[i] == '"' && run <= level) return i - run;
        run = 0;
    }
    return text.size();
}

// Members such as "password", "Password" or "smtp_password": a name holding "password" in any
// letter case, then a colon, then the value, which is masked whatever it holds (a string between
// its quotes, a number, a literal). A member of JSON text carried in a JSON string
// ({\"password\":\"x\"}) is found by the backslashes before its quotes.
std::string MaskPasswordMembers(std::string_view text) {
    const std::string lower = AsciiLowerCase(text);
    QuoteFinder quotes(text);
    MaskedText masked(text);
    std::size_t from = 0;
    for (std::size_t hit; (hit = lower.find(kPasswordName, from)) != npos;) {
        from = hit + kPasswordName.size();
        const std::size_t nameEnd = quotes.NextFrom(from);
        if (nameEnd == npos) break;
        // Every name that ends at this quote has the same value: the quote is judged once.
        from = nameEnd + 1;
        const std::size_t value = ValueStart(text, nameEnd + 1);
        if (value == npos || value >= text.size() || text[value] == '{' || text[value] == '[') continue;
        std::size_t level = 0;
        while (value + level < text.size() && text[value + level] == '\\') ++level;
        if (value + level < text.size() && text[value + level] == '"') {
            const std::size_t content = value + level + 1;
            const std::size_t contentEnd = QuotedValueEnd(text, content, level);
            masked.Mask(content, contentEnd);
            from = contentEnd;
        } else if (const std::size_t valueEnd = BareValueEnd(text, value); valueEnd > value) {
            masked.Mask(value, valueEnd);
            from = valueEnd;
        }
    }
    return std::move(masked).Finish();
}

bool IsFormValueEnd(char c) {
    constexpr std::string_view kEnds = "&\"'\\<>,;)}]";
    return IsSpaceOrControl(c) || kEnds.find(c) != npos;
}

bool IsFormNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// Form fields and query parameters such as "password=x" or "new_password=x&next=1": a name
// holding "password" in any letter case, then "=", then the value up to the next field.
std::string MaskPasswordFields(std::string_view text) {
    const std::string lower = AsciiLowerCase(text);
    MaskedText masked(text);
    std::size_t from = 0;
    for (std::size_t hit; (hit = lower.find(kPasswordName, from)) != npos;) {
        std::size_t i = hit + kPasswordName.size();
        while (i < text.size() && IsFormNameCharacter(text[i])) ++i;
        from = i;
        if (i >= text.size() || text[i] != '=') continue;
        std::size_t valueEnd = i + 1;
        while (valueEnd < text.size() && !IsFormValueEnd(text[valueEnd])) ++valueEnd;
        if (valueEnd == i + 1) continue;
        masked.Mask(i + 1, valueEnd);
        from = valueEnd;
    }
    return std::move(masked).Finish();
}

bool IsQuoteOrEscape(char c) { return c == '"' || c == '\'' || c == '\\'; }

// Skips at most two quote or escape characters (a name or value quoted in JSON text that is
// itself inside a JSON string reads \"name\").
std::size_t SkipQuoting(std::string_view text, std::size_t i) {
    for (int skipped = 0; skipped < 2 && i < text.size() && IsQuoteOrEscape(text[i]); ++skipped) ++i;
    return i;
}

std::size_t SkipBlanks(std::string_view text, std::size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i;
}

// Where the value of an Authorization header starts when its name ends at nameEnd: after the
// name's closing quote, a colon or an equals sign, blanks and the value's opening quote; npos
// when no colon or equals sign follows the name.
std::size_t AuthorizationValueStart(std::string_view text, std::size_t nameEnd) {
    std::size_t i = SkipBlanks(text, SkipQuoting(text, nameEnd));
    if (i >= text.size() || (text[i] != ':' && text[i] != '=')) return npos;
    return SkipQuoting(text, SkipBlanks(text, i + 1));
}

// A header value ends at the line's end, at an escape (a JSON text holds "\r\n"), at a quote or
// at a delimiter of the text around it; the scheme and credentials hold none of them.
std::size_t HeaderValueEnd(std::string_view text, std::size_t start) {
    constexpr std::string_view kEnds = "\r\n\\\"',;}";
    std::size_t end = start;
    while (end < text.size() && kEnds.find(text[end]) == npos) ++end;
    return end;
}

// "Authorization: Basic dXNlcjpwdw==", "authorization":"Basic ..." or authorization: 'Basic ...':
// the value (scheme and credentials) is masked, whoever echoed it and in whatever letter case.
std::string MaskAuthorizationValues(std::string_view text) {
    const std::string lower = AsciiLowerCase(text);
    MaskedText masked(text);
    std::size_t from = 0;
    for (std::size_t hit; (hit = lower.find(kAuthorizationName, from)) != npos;) {
        from = hit + kAuthorizationName.size();
        const std::size_t value = AuthorizationValueStart(text, from);
        if (value == npos) continue;
        const std::size_t valueEnd = HeaderValueEnd(text, value);
        if (valueEnd == value) continue;
        masked.Mask(value, valueEnd);
        from = valueEnd;
    }
    return std::move(masked).Finish();
}

bool IsBase64Character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
           c == '=';
}

// Basic credentials are the Base64 of "user:password": printable text with a colon. Words
// such as "Basic authentication" or "Basic realm" are no Base64 of that kind.
bool AreBasicCredentials(std::string_view token) {
    if (token.size() < 4) return false;
    const std::optional<std::string> decoded = Base64Decode(token);
    if (!decoded || decoded->find(':') == std::string::npos) return false;
    return std::ranges::none_of(*decoded, [](unsigned char c) { return c < ' ' || c == 0x7f; });
}

// "Basic dXNlcjpwdw==" wherever it stands (a header that is not named Authorization, a reason
// that quotes it): the credentials are masked.
std::string MaskBasicCredentials(std::string_view text) {
    const std::string lower = AsciiLowerCase(text);
    MaskedText masked(text);
    std::size_t from = 0;
    for (std::size_t hit; (hit = lower.find(kBasicScheme, from)) != npos;) {
        const std::size_t token = SkipBlanks(text, hit + kBasicScheme.size());
        std::size_t tokenEnd = token;
        while (tokenEnd < text.size() && IsBase64Character(text[tokenEnd])) ++tokenEnd;
        from = std::max(tokenEnd, hit + kBasicScheme.size());
        if (token > hit + kBasicScheme.size() && AreBasicCredentials(text.substr(token, tokenEnd - token)))
            masked.Mask(token, tokenEnd);
    }
    return std::move(masked).Finish();
}

}  // namespace

std::string MaskStandingSecrets(std::string_view text) {
    return MaskBasicCredentials(
        MaskAuthorizationValues(MaskPasswordFields(MaskPasswordMembers(MaskUserInformation(text)))));
}

}  // namespace mv::detail
