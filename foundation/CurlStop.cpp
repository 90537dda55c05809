/*
 * Ties libcurl's progress callback to a stop token, so that a stop request ends a running
 * transfer.
 */
#include "foundation/CurlStop.h"

#include <curl/curl.h>

namespace mv {
namespace {

// A result other than 0 tells libcurl to abort.
int AbortWhenStopped(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::stop_token*>(stop)->stop_requested() ? 1 : 0;
}

}  // namespace

void AbortTransferWhenStopped(void* curlHandle, const std::stop_token& stop) {
    CURL* handle = static_cast<CURL*>(curlHandle);
    // libcurl calls the progress function only while this option is off.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, AbortWhenStopped);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::stop_token*>(&stop));
}

}  // namespace mv
