/*
 * Splits an absolute address into scheme, host, port and path, and decodes percent escapes in a
 * separate step. ParseUrl cuts the text from left to right with string views and copies only the
 * parts it returns. It leaves the path encoded, so a caller that wants plain text passes it to
 * PercentDecode afterwards. Both report malformed input with an empty optional instead of
 * throwing.
 */
#include "app/webview/detail/UrlParts.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace mv::webview::detail {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

int DefaultPort(const std::string& scheme) {
    if (scheme == "http") return 80;
    if (scheme == "https") return 443;
    return 0;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    // The cast matters because std::tolower is undefined for negative char values.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<UrlParts> ParseUrl(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
    UrlParts parts;
    parts.scheme = Lower(url.substr(0, schemeEnd));
    std::string_view rest = url.substr(schemeEnd + 3);
    // find_first_of gives npos when nothing follows the authority, and min turns that into the
    // full length.
    const auto authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
    std::string_view portText;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon inside IPv6 brackets is not a port separator. "[::1]:8443" gives host "[::1]" and
    // port 8443, while "[::1]" has its last colon before the bracket and keeps the default port.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        portText = authority.substr(colon + 1);
        authority = authority.substr(0, colon);
    }
    parts.host = Lower(authority);
    parts.port = DefaultPort(parts.scheme);
    // An empty port, as in "host:", also keeps the default.
    if (!portText.empty()) {
        auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), parts.port);
        if (ec != std::errc() || end != portText.data() + portText.size()) return std::nullopt;
    }
    std::string_view pathAndMore = rest.substr(authorityEnd);
    parts.path = std::string(pathAndMore.substr(0, std::min(pathAndMore.find_first_of("?#"), pathAndMore.size())));
    if (parts.path.empty()) parts.path = "/";
    return parts;
}

std::optional<std::string> PercentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // Both digits must be present: "%4" fails here, while "%2F" gives 2 * 16 + 15 = 47, a
        // slash.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = HexValue(text[i + 1]);
        const int low = HexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    if (out.find('\0') != std::string::npos) return std::nullopt;
    return out;
}

}  // namespace mv::webview::detail
