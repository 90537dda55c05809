#pragma once

#include <curl/curl.h>

#include <memory>
#include <stdexcept>
#include <stop_token>
#include <string>

namespace mv {

/// A probe of the subnet scan failed: no connection, an error status or a broken transfer.
class ESearchProbeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The subnet scan's own HTTP client: plain GETs with a connect time-out of 1000 ms and a whole
/// request bounded at 2500 ms (a host that accepts but never answers is not a workstation),
/// redirects followed (http only), and the configured CouchDB account sent by Basic
/// authentication with every request. Move-only; owns its libcurl handle.
class TSearchForIPsHttpClient {
public:
    static constexpr long kConnectTimeoutMs = 1000;
    static constexpr long kProbeTimeoutMs = 2500;

    /// The account of the installation settings (mv::Settings).
    TSearchForIPsHttpClient();
    TSearchForIPsHttpClient(std::string user, std::string password);
    TSearchForIPsHttpClient(TSearchForIPsHttpClient&&) noexcept = default;
    TSearchForIPsHttpClient& operator=(TSearchForIPsHttpClient&&) noexcept = default;

    /// The reply body of a GET of `url`; throws ESearchProbeError on any failure or a status
    /// of 400 or more. A stop request on `stop` aborts the request (a host that accepts the
    /// connection but never answers holds the scan no longer than the probe's time-out).
    std::string Get(const std::string& url, std::stop_token stop = {});

private:
    struct HandleDeleter {
        void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    };
    std::unique_ptr<CURL, HandleDeleter> handle_;
    std::string user_;
    std::string password_;
};

}  // namespace mv
