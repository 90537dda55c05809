/*
 * Decides which image requests may carry the CouchDB login. The allowed hosts are this machine
 * plus the press hosts, and both RequestPatterns and Covers build on that one list. Without a user
 * there is no header, so no pattern is produced and no address is covered.
 */
#include "app/webview/CouchImageAuthorization.h"

#include <algorithm>
#include <cctype>

#include "foundation/Base64.h"
#include "app/webview/detail/UrlParts.h"
#include "foundation/Settings.h"

namespace mv::webview {
namespace {

const std::vector<std::string> kThisMachine = {"localhost", "127.0.0.1", "[::1]"};

// Brings hosts to one spelling, because they are compared as plain text: "FE80::1" becomes
// "[fe80::1]".
std::string LowerHost(std::string host) {
    std::transform(host.begin(), host.end(), host.begin(), [](unsigned char c) { return std::tolower(c); });
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    return host;
}

}  // namespace

CouchImageAuthorization::CouchImageAuthorization(std::string user, std::string password) {
    if (!user.empty()) header_ = "Basic " + mv::Base64Encode(user + ":" + password);
}

CouchImageAuthorization CouchImageAuthorization::FromSettings() {
    return CouchImageAuthorization(mv::Settings::CouchUser(), mv::Settings::CouchPassword());
}

void CouchImageAuthorization::SetPressHosts(std::vector<std::string> hosts) {
    // A new list replaces the former hosts instead of adding to them.
    pressHosts_.clear();
    for (auto& host : hosts) {
        if (!host.empty()) pressHosts_.push_back(LowerHost(std::move(host)));
    }
}

std::vector<std::string> CouchImageAuthorization::AllowedHosts() const {
    std::vector<std::string> hosts = kThisMachine;
    for (const auto& host : pressHosts_) {
        // Skips repeats, so a press host given as "LOCALHOST" adds no second pattern.
        if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
    }
    return hosts;
}

std::vector<nlohmann::ordered_json> CouchImageAuthorization::RequestPatterns() const {
    std::vector<nlohmann::ordered_json> patterns;
    if (!header_) return patterns;
    for (const auto& host : AllowedHosts()) {
        patterns.push_back(
            {{"urlPattern", "*://" + host + ":" + std::to_string(kCouchPort) + "/*"}, {"resourceType", "Image"}});
    }
    return patterns;
}

// Stricter than the patterns, whose scheme is a wildcard: only http and https pass, and the host
// must match in full.
bool CouchImageAuthorization::Covers(std::string_view url) const {
    auto parts = detail::ParseUrl(url);
    if (!header_ || !parts || parts->port != kCouchPort) return false;
    if (parts->scheme != "http" && parts->scheme != "https") return false;
    const auto hosts = AllowedHosts();
    return std::find(hosts.begin(), hosts.end(), parts->host) != hosts.end();
}

}  // namespace mv::webview
