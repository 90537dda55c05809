/*
 * Performs blocking HTTP GETs on one libcurl easy handle that lives as long as the client. Get
 * sets its options anew for each request, lets the write callback gather the body in a local
 * buffer, and turns a failed or oversized transfer into ESearchProbeError, while an HTTP error
 * status is returned like any other. The calls share the handle, so one client must not run two
 * requests at once.
 */
#include "tasks/SearchForIPsHttpClient.h"

#include "foundation/CurlStop.h"
#include "foundation/Settings.h"

namespace mv {
namespace {

struct TBoundedBody {
    std::string text;
    bool overflowed = false;
};

// Returning less than was given makes libcurl end the transfer with CURLE_WRITE_ERROR.
size_t AppendBounded(char* data, size_t size, size_t count, void* target) {
    auto& body = *static_cast<TBoundedBody*>(target);
    const size_t bytes = size * count;
    // Checked before appending, so the text never passes the limit: with 1048000 bytes held, 576
    // more fit exactly into 1048576, and 577 end the transfer.
    if (body.text.size() + bytes > TSearchForIPsHttpClient::kMaxReplyBytes) {
        body.overflowed = true;
        return 0;
    }
    body.text.append(data, bytes);
    return bytes;
}

}  // namespace

TSearchForIPsHttpClient::TSearchForIPsHttpClient()
    : TSearchForIPsHttpClient(Settings::CouchUser(), Settings::CouchPassword()) {}

TSearchForIPsHttpClient::TSearchForIPsHttpClient(std::string user, std::string password)
    : handle_(curl_easy_init()), user_(std::move(user)), password_(std::move(password)) {
    if (!handle_) throw ESearchProbeError("cannot create an HTTP handle");
}

TProbeReply TSearchForIPsHttpClient::Get(const std::string& url, TProbeAccount account, std::stop_token stop) {
    CURL* handle = handle_.get();
    // Drops the previous request's options, so an account sent to one address does not go along to
    // the next.
    curl_easy_reset(handle);
    TBoundedBody body;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, kConnectTimeoutMs);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, kProbeTimeoutMs);
    // Refuses a reply by its announced length; one that announces none is stopped by
    // AppendBounded.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxReplyBytes));
    if (account == TProbeAccount::Sent && !user_.empty()) {
        // libcurl keeps the account from the hosts a redirect leads to.
        curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(handle, CURLOPT_USERNAME, user_.c_str());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password_.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendBounded);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    AbortTransferWhenStopped(handle, stop);
    const CURLcode code = curl_easy_perform(handle);
    // The buffer dies with this call but the handle does not, so the handle must not keep the
    // pointer.
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, nullptr);
    // Tested first because an overflow also ends as CURLE_WRITE_ERROR, which would hide the real
    // reason.
    if (body.overflowed || code == CURLE_FILESIZE_EXCEEDED) {
        throw ESearchProbeError("reply larger than " + std::to_string(kMaxReplyBytes) + " bytes");
    }
    if (code != CURLE_OK) {
        throw ESearchProbeError(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    }
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    return {status, std::move(body.text)};
}

}  // namespace mv
