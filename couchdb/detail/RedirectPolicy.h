#pragma once

// Which redirects the HTTP client follows: a read, within the server it was sent to.

#include <string>
#include <string_view>

namespace mv::detail {

/// True for GET and HEAD to a target with the same scheme, host and port as `from` (an
/// unwritten port is the scheme's default); false for every other method, for another server
/// and for a target that is not an absolute http or https address.
bool MayFollowRedirect(std::string_view method, const std::string& from, const std::string& target);

}  // namespace mv::detail
