#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace mv {

/// A probe of the subnet scan failed: no connection, a broken transfer or an oversized reply.
class ESearchProbeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Whether a probe carries the configured CouchDB account. Only the configured workstations
/// get it: any other address of the network may be anybody's server.
enum class TProbeAccount { Withheld, Sent };

/// The answer of a probe: its HTTP status and its body.
struct TProbeReply {
    long status = 0;
    std::string body;
};

/// The subnet scan's own HTTP client: plain GETs with a connect time-out of 1000 ms and a whole
/// request bounded at 2500 ms (a host that accepts but never answers is not a workstation),
/// redirects followed (http only), replies bounded in size, and the configured CouchDB account
/// sent by Basic authentication on the requests that ask for it. Move-only; owns its libcurl
/// handle.
class TSearchForIPsHttpClient {
public:
    static constexpr long kConnectTimeoutMs = 1000;
    static constexpr long kProbeTimeoutMs = 2500;
    /// Far above a database's information or a configuration document.
    static constexpr std::size_t kMaxReplyBytes = 1024 * 1024;

    /// The account of the installation settings (mv::Settings).
    TSearchForIPsHttpClient();
    TSearchForIPsHttpClient(std::string user, std::string password);
    TSearchForIPsHttpClient(TSearchForIPsHttpClient&&) noexcept = default;
    TSearchForIPsHttpClient& operator=(TSearchForIPsHttpClient&&) noexcept = default;

    /// The status and body of a GET of `url`, whatever the status; throws ESearchProbeError
    /// when no answer came whole. A stop request on `stop` aborts the request (a host that
    /// accepts the connection but never answers holds the scan no longer than the probe's
    /// time-out).
    TProbeReply Get(const std::string& url, TProbeAccount account, std::stop_token stop = {});

private:
    struct HandleDeleter {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    std::unique_ptr<CURL, HandleDeleter> handle_;
    std::string user_;
    std::string password_;
};

}  // namespace mv
