#pragma once

// The address from which SaveAttachmentFromHTTP downloads an attachment.

#include <string>

namespace mv::detail {

/// An attachment of the local prepress database (the local server's address with the account as
/// user information) gets its document id encoded, unless `alreadyEncoded`; every other
/// address only gets its blanks and "#" encoded.
std::string AttachmentDownloadAddress(const std::string& url, bool alreadyEncoded, const std::string& user,
                                      const std::string& password);

}  // namespace mv::detail
