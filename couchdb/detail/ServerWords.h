#pragma once

// What a server wrote (a reply body, a status line, a reason) as an error may carry it. A
// server may echo the account it was sent; a password that still stands in its words after
// the masking is never shown with gaps, which would spell it out: the words are withheld.

#include "couchdb/detail/HttpAccount.h"

#include <string>
#include <string_view>

namespace mv::detail {

/// Whether the text holds the configured CouchDB password, the default user password, the
/// client's password, or the Base64 of "user:password" of the configured or the client's
/// account; each in any spelling that decoding escapes gives back (JSON, also twice, HTML
/// character references, percent-encoding with "%20" or "+" for blanks, in either hex case).
bool HoldsKnownSecret(std::string_view text, const THttpAccount& client = {});

/// The fixed text that stands for withheld words: "<failure> (the server's words are withheld:
/// they held a password)".
std::string WithheldWords(std::string_view failure);

/// The server's words with the secrets masked where they stand as secrets
/// (MaskStandingSecrets); WithheldWords(failure) when a known secret still occurs in them.
std::string ServerWords(std::string_view words, std::string_view failure, const THttpAccount& client = {});

}  // namespace mv::detail
