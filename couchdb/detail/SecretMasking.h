#pragma once

// Keeps the CouchDB account and passwords out of error texts.

#include <string>
#include <string_view>

namespace mv::detail {

/// The text with the user information of every address ("http://user:pass@host") and the value
/// of every JSON member "password" replaced by "*****".
std::string MaskSecrets(std::string_view text);

}  // namespace mv::detail
