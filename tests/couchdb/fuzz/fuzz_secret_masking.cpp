// Fuzzes the secret masking of error texts: any text (up to megabytes, with long runs of one
// character, echoed header lines) is masked in one pass, and as a server's words it is either
// shown with no known secret left or withheld whole, with a client account whose password is
// taken from the input.
#include "couchdb/detail/SecretMasking.h"
#include "couchdb/detail/ServerWords.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view password = nul == std::string_view::npos ? std::string_view() : input.substr(0, nul);
    const std::string_view text = nul == std::string_view::npos ? input : input.substr(nul + 1);
    const mv::detail::THttpAccount client{"fuzz", std::string(password)};
    // Findings are crashes, leaks and time-outs (the masking must stay linear in the text), and
    // server words shown with a known secret still in them.
    mv::detail::MaskStandingSecrets(text);
    const std::string words = mv::detail::ServerWords(text, "Fuzzed", client);
    if (words != mv::detail::WithheldWords("Fuzzed") && mv::detail::HoldsKnownSecret(words, client)) std::abort();
    return 0;
}
