#pragma once

// The one way an error leaves the HTTP CouchDB client: whatever text it carries (a reply, a
// header, an address) passes the secret masking first, and the server's words that still hold
// a password are withheld.

#include "couchdb/detail/HttpAccount.h"

namespace mv::detail {

/// Rethrows the exception being handled with its message (and a status error's reply body)
/// masked by MaskStandingSecrets; a status error's texts and a refusal's reason are the
/// server's words (ServerWords with the client's account). The same error class with the
/// masked texts, or the exception itself when they hold nothing to mask. Call it only in a
/// handler.
[[noreturn]] void RethrowMasked(const THttpAccount& client);

}  // namespace mv::detail
