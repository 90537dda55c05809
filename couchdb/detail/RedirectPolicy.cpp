/*
 * Decides whether a redirect may be followed by reducing both addresses to scheme, host and port
 * with libcurl's URL parser and comparing them; an address that cannot be parsed is refused.
 */
#include "couchdb/detail/RedirectPolicy.h"

#include "couchdb/detail/AsciiCase.h"

#include <curl/curl.h>

#include <memory>
#include <optional>

namespace mv::detail {
namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

struct TOrigin {
    std::string scheme;
    std::string host;
    std::string port;

    bool operator==(const TOrigin&) const = default;
};

std::optional<std::string> Part(CURLU* url, CURLUPart part, unsigned int flags) {
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return std::nullopt;
    std::string value(text);
    // libcurl allocated the text, so it is copied first and then released with curl_free.
    curl_free(text);
    return value;
}

std::optional<TOrigin> OriginOf(const std::string& address) {
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    // The flag admits schemes libcurl does not support; the caller checks the scheme itself. A
    // relative target fails here, having no scheme.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return std::nullopt;
    auto scheme = Part(url.get(), CURLUPART_SCHEME, 0);
    auto host = Part(url.get(), CURLUPART_HOST, 0);
    auto port = Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    if (!scheme || !host || !port) return std::nullopt;
    return TOrigin{AsciiLowerCase(*scheme), AsciiLowerCase(*host), *port};
}

}  // namespace

bool MayFollowRedirect(std::string_view method, const std::string& from, const std::string& target) {
    if (method != "GET" && method != "HEAD") return false;
    const auto origin = OriginOf(from);
    const auto next = OriginOf(target);
    if (!origin || !next || (next->scheme != "http" && next->scheme != "https")) return false;
    return *origin == *next;
}

}  // namespace mv::detail
