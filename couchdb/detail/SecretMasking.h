#pragma once

// Keeps the CouchDB account and passwords out of error texts: secrets are masked where they
// stand as secrets, in any text.

#include <string>
#include <string_view>

namespace mv::detail {

/// The text with "*****" in place of: the user information of every address (everything
/// between "://" and the last "@" before the address ends at white space or a closing double
/// quote), the value of every JSON member whose name holds "password" in any letter case
/// (whatever the value, also in JSON text carried in a JSON string), the value of every form
/// field whose name holds "password", the value of every Authorization header (also as a JSON
/// member or quoted) and the credentials of every "Basic" value. Nothing else changes. Time
/// linear in the length of the text.
std::string MaskStandingSecrets(std::string_view text);

}  // namespace mv::detail
