#include "couchdb/detail/ServerWords.h"

#include "couchdb/detail/EscapeDecoding.h"
#include "couchdb/detail/SecretMasking.h"
#include "foundation/Base64.h"
#include "foundation/Settings.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace mv::detail {
namespace {

// How many times escapes are decoded: JSON text carried in a JSON string, percent-encoded or
// written into HTML, takes one round per layer.
constexpr int kDecodingRounds = 4;

// A secret as it reads once every escape of a text is decoded: as written, and with its blanks
// as form-encoded text writes them ("+").
void AddSecretForms(std::vector<std::string>& forms, const std::string& secret) {
    if (secret.empty()) return;
    std::string plusForBlank = secret;
    std::ranges::replace(plusForBlank, ' ', '+');
    for (std::string form : {secret, plusForBlank})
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
    const std::vector<std::string> forms = KnownSecretForms(client);
    auto holdsOne = [&forms](std::string_view spelling) {
        return std::ranges::any_of(forms, [&](const std::string& form) { return Occurs(spelling, form); });
    };
    // The text as written and after each round of decoding: each spelling may be the one that
    // shows a secret, and a later round may take it apart again.
    std::string spelling(text);
    for (int round = 0; !holdsOne(spelling); ++round) {
        if (round == kDecodingRounds) return false;
        std::string decoded = DecodeEscapesOnce(spelling);
        if (decoded == spelling) return false;
        spelling = std::move(decoded);
    }
    return true;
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
