#include "tasks/SearchForIPsHttpClient.h"

#include "foundation/CurlStop.h"
#include "foundation/Settings.h"

namespace mv {
namespace {

size_t AppendToText(char* data, size_t size, size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

}  // namespace

TSearchForIPsHttpClient::TSearchForIPsHttpClient()
    : TSearchForIPsHttpClient(Settings::CouchUser(), Settings::CouchPassword()) {}

TSearchForIPsHttpClient::TSearchForIPsHttpClient(std::string user, std::string password)
    : handle_(curl_easy_init()), user_(std::move(user)), password_(std::move(password)) {
    if (!handle_) throw ESearchProbeError("cannot create an HTTP handle");
}

std::string TSearchForIPsHttpClient::Get(const std::string& url, std::stop_token stop) {
    CURL* handle = handle_.get();
    curl_easy_reset(handle);
    std::string body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kProbeTimeoutMs);
    if (!user_.empty()) {
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password_.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToText);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    AbortTransferWhenStopped(handle, stop);
    const CURLcode code = curl_easy_perform(handle);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        throw ESearchProbeError(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 400) throw ESearchProbeError("HTTP status " + std::to_string(status));
    return body;
}

}  // namespace mv
