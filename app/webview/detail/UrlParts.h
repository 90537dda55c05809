#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mv::webview::detail {

/// The parts of an absolute address that the host looks at.
struct UrlParts {
    std::string scheme;  // lower case
    std::string host;    // lower case; an IPv6 address keeps its brackets
    int port = 0;        // the scheme's default when not written
    std::string path;    // from the first "/" up to "?" or "#", still percent-encoded
};

std::optional<UrlParts> ParseUrl(std::string_view url);

/// Decodes %XX escapes; nothing when an escape is malformed or decodes to NUL.
std::optional<std::string> PercentDecode(std::string_view text);

}  // namespace mv::webview::detail
