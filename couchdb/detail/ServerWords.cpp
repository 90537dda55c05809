#include "couchdb/detail/ServerWords.h"

#include "couchdb/UriEncoding.h"
#include "couchdb/detail/SecretMasking.h"
#include "foundation/Base64.h"
#include "foundation/Settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

namespace mv::detail {
namespace {

// The text as it stands inside a JSON string. A text that is not UTF-8 cannot have been
// written as JSON text; replacing its broken bytes only keeps the dump from throwing.
std::string JsonEscaped(const std::string& text) {
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

// A secret as it may stand in a text: as written, URI-encoded, JSON-escaped, and escaped once
// more for JSON text carried in a JSON string.
void AddSecretForms(std::vector<std::string>& forms, const std::string& secret) {
    if (secret.empty()) return;
    const std::string escaped = JsonEscaped(secret);
    for (std::string form : {secret, EncodeURIComponent(secret), escaped, JsonEscaped(escaped)})
        if (std::ranges::find(forms, form) == forms.end()) forms.push_back(std::move(form));
}

// What Basic authentication sends for an account: the Base64 of "user:password".
void AddBasicCredentialForms(std::vector<std::string>& forms, const THttpAccount& account) {
    if (account.user.empty() && account.password.empty()) return;
    AddSecretForms(forms, Base64Encode(account.user + ":" + account.password));
}

std::vector<std::string> KnownSecretForms(const THttpAccount& client) {
    const THttpAccount configured{Settings::CouchUser(), Settings::CouchPassword()};
    std::vector<std::string> forms;
    AddSecretForms(forms, configured.password);
    AddSecretForms(forms, Settings::DefaultUserPassword());
    AddSecretForms(forms, client.password);
    AddBasicCredentialForms(forms, configured);
    AddBasicCredentialForms(forms, client);
    return forms;
}

// memmem's two-way search stays linear also for a long secret that nearly matches everywhere.
bool Occurs(std::string_view text, std::string_view secret) {
    return memmem(text.data(), text.size(), secret.data(), secret.size()) != nullptr;
}

}  // namespace

bool HoldsKnownSecret(std::string_view text, const THttpAccount& client) {
    return std::ranges::any_of(KnownSecretForms(client), [&](const std::string& form) { return Occurs(text, form); });
}

std::string WithheldWords(std::string_view failure) {
    return std::string(failure) + " (the server's words are withheld: they held a password)";
}

std::string ServerWords(std::string_view words, std::string_view failure, const THttpAccount& client) {
    std::string masked = MaskStandingSecrets(words);
    if (HoldsKnownSecret(masked, client)) return WithheldWords(failure);
    return masked;
}

}  // namespace mv::detail
