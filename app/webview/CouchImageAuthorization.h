#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mv::webview {

inline constexpr int kCouchPort = 5984;

/// Which image requests carry the CouchDB account's Basic authorization: only those to the
/// CouchDB port of a configured press host or of this machine. Any other address gets no
/// credentials, so a page never hands the account to a server of its own choosing.
class CouchImageAuthorization {
public:
    /// The account; an empty user means no credentials are sent at all.
    CouchImageAuthorization(std::string user, std::string password);
    /// The account of the installation settings.
    static CouchImageAuthorization FromSettings();

    /// The press hosts (names or addresses) besides this machine.
    void SetPressHosts(std::vector<std::string> hosts);

    /// The request patterns to pause ("Fetch.enable" form), one per allowed host.
    std::vector<nlohmann::ordered_json> RequestPatterns() const;
    /// True when an image at this address gets the authorization.
    bool Covers(std::string_view url) const;
    /// "Basic " + Base64 of "user:password"; nothing when no account is set.
    const std::optional<std::string>& HeaderValue() const { return header_; }

private:
    std::vector<std::string> AllowedHosts() const;

    std::vector<std::string> pressHosts_;
    std::optional<std::string> header_;
};

}  // namespace mv::webview
