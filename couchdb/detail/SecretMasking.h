#pragma once

// Keeps the CouchDB account and passwords out of error texts, whatever a server echoes.

#include "couchdb/detail/HttpAccount.h"

#include <string>
#include <string_view>

namespace mv::detail {

/// The text with "*****" in place of: the user information of every address (everything
/// between "://" and the last "@" before the address ends at white space or a closing double
/// quote), the value of every JSON member whose name holds "password" in any letter case, the
/// value of every Authorization header (also as a JSON member or quoted), every occurrence of a
/// configured password and of the client's, and the Base64 of "user:password" of the configured
/// account and of the client's (each as written, URI-encoded or JSON-escaped). Time linear in
/// the length of the text.
std::string MaskSecrets(std::string_view text, const THttpAccount& client = {});

}  // namespace mv::detail
