#pragma once

// Percent-encoding of the parts of CouchDB request addresses.

#include <string>
#include <string_view>

namespace mv {

/// One query value or path segment: letters, digits and ! ' ( ) * - . _ ~ are kept, a blank
/// becomes "+", every other UTF-8 byte becomes "%XX" (upper-case hex).
std::string EncodeURIComponent(std::string_view text);

/// A whole address: characters that may stand in a URL (letters, digits, the reserved
/// delimiters and "%") are kept, so an address that needs no encoding is unchanged; a blank
/// becomes "%20" and every other byte "%XX".
std::string EncodeWholeUrl(std::string_view url);

/// One path segment: unreserved characters and ! $ & ' ( ) * , ; = : @ are kept; everything else,
/// "/", "%", "+" and the blank included, becomes "%XX".
std::string EncodePathSegment(std::string_view segment);

/// The user name or password inside an address's user information: only the unreserved
/// characters (letters, digits, - . _ ~) are kept; every other byte becomes "%XX".
std::string EncodeUserInfo(std::string_view text);

}  // namespace mv
