#include "couchdb/detail/SecretMasking.h"

#include "couchdb/UriEncoding.h"
#include "couchdb/detail/AsciiCase.h"
#include "foundation/Base64.h"
#include "foundation/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mv::detail {
namespace {

constexpr std::string_view kMask = "*****";
constexpr std::string_view kSchemeEnd = "://";
constexpr std::string_view kPasswordName = "password";
constexpr std::string_view kAuthorizationName = "authorization";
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

// The first closing quote at or after a position; positions asked for only grow, so the text
// is scanned once.
class QuoteFinder {
public:
    explicit QuoteFinder(std::string_view text) : text_(text) {}

    std::size_t NextFrom(std::size_t from) {
        if (found_ != npos && found_ >= from) return found_;
        if (found_ == npos && scannedFrom_ <= from && scanned_) return npos;
        scannedFrom_ = from;
        scanned_ = true;
        for (found_ = from; found_ < text_.size(); ++found_)
            if (IsClosingQuote(text_, found_)) return found_;
        found_ = npos;
        return npos;
    }

private:
    std::string_view text_;
    std::size_t found_ = npos;
    std::size_t scannedFrom_ = 0;
    bool scanned_ = false;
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
           text[end] != ']')
        ++end;
    return end;
}

// Members such as "password", "Password" or "smtp_password": a name holding "password" in any
// letter case, then a colon, then the value, which is masked (a string between its quotes).
std::string MaskPasswordMembers(std::string_view text) {
    const std::string lower = AsciiLowerCase(text);
    QuoteFinder quotes(text);
    MaskedText masked(text);
    std::size_t from = 0;
    for (std::size_t hit; (hit = lower.find(kPasswordName, from)) != npos;) {
        from = hit + kPasswordName.size();
        const std::size_t nameEnd = quotes.NextFrom(from);
        if (nameEnd == npos) break;
        const std::size_t value = ValueStart(text, nameEnd + 1);
        if (value == npos || value >= text.size() || text[value] == '{' || text[value] == '[') continue;
        if (text[value] == '"') {
            const std::size_t closing = quotes.NextFrom(value + 1);
            const std::size_t valueEnd = closing == npos ? text.size() : closing;
            masked.Mask(value + 1, valueEnd);
            from = valueEnd;
        } else {
            const std::size_t valueEnd = BareValueEnd(text, value);
            masked.Mask(value, valueEnd);
            from = valueEnd;
        }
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

// A password as it may stand in a text: as written, URI-encoded and JSON-escaped.
void AddSecretForms(std::vector<std::string>& forms, const std::string& secret) {
    if (secret.empty()) return;
    // A password that is not UTF-8 cannot have been written as JSON text; replacing its broken
    // bytes only keeps the dump from throwing.
    const std::string escaped = nlohmann::json(secret).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    for (std::string form : {secret, EncodeURIComponent(secret), escaped.substr(1, escaped.size() - 2)})
        if (std::ranges::find(forms, form) == forms.end()) forms.push_back(std::move(form));
}

// The first occurrence of secret at or after from; memmem's two-way search keeps this linear
// also for a long secret that nearly matches everywhere.
std::size_t FindFrom(std::string_view text, std::string_view secret, std::size_t from) {
    const void* found = memmem(text.data() + from, text.size() - from, secret.data(), secret.size());
    return found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : npos;
}

std::string MaskOccurrences(std::string text, std::string_view secret) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = FindFrom(text, secret, 0); at != npos; at = FindFrom(text, secret, copied)) {
        out.append(text, copied, at - copied).append(kMask);
        copied = at + secret.size();
    }
    if (copied == 0) return text;
    return out.append(text, copied);
}

// What Basic authentication sends for an account: the Base64 of "user:password".
void AddBasicCredentialForms(std::vector<std::string>& forms, const THttpAccount& account) {
    if (account.user.empty() && account.password.empty()) return;
    AddSecretForms(forms, Base64Encode(account.user + ":" + account.password));
}

std::string MaskKnownSecrets(std::string text, const THttpAccount& client) {
    const THttpAccount configured{Settings::CouchUser(), Settings::CouchPassword()};
    std::vector<std::string> forms;
    AddSecretForms(forms, configured.password);
    AddSecretForms(forms, Settings::DefaultUserPassword());
    AddSecretForms(forms, client.password);
    AddBasicCredentialForms(forms, configured);
    AddBasicCredentialForms(forms, client);
    // Longer forms first, so that no shorter password leaves part of a longer one behind.
    std::ranges::sort(forms, std::ranges::greater{}, &std::string::size);
    for (const auto& form : forms) text = MaskOccurrences(std::move(text), form);
    return text;
}

}  // namespace

std::string MaskSecrets(std::string_view text, const THttpAccount& client) {
    return MaskKnownSecrets(MaskAuthorizationValues(MaskPasswordMembers(MaskUserInformation(text))), client);
}

}  // namespace mv::detail
