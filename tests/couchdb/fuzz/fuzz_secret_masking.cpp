// Fuzzes the secret masking of error texts: any text (up to megabytes, with long runs of one
// character, echoed header lines) is masked in one pass, with a client account whose password
// is taken from the input.
#include "couchdb/detail/SecretMasking.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = input.find('\0');
    const std::string_view password = nul == std::string_view::npos ? std::string_view() : input.substr(0, nul);
    const std::string_view text = nul == std::string_view::npos ? input : input.substr(nul + 1);
    // Findings are crashes, leaks and time-outs: the masking must stay linear in the text.
    mv::detail::MaskSecrets(text, {"fuzz", std::string(password)});
    return 0;
}
