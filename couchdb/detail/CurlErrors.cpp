/*
 * Sorts libcurl failures into connection errors and general ones, so that callers can tell by the
 * exception type whether the link to the server failed.
 */
#include "couchdb/detail/CurlErrors.h"

#include "couchdb/CouchErrors.h"

#include <string>

namespace mv::detail {
namespace {

bool IsSocketFailure(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_OPERATION_TIMEDOUT:  // only the connect phase has a curl time-out here
        return true;
    default:
        return false;
    }
}

}  // namespace

void ThrowTransportError(CURLcode code, std::string_view errorBuffer) {
    // The buffer holds curl's more specific text, but it can be empty after a failure; the code's
    // generic text then stands in.
    std::string message = errorBuffer.empty() ? curl_easy_strerror(code) : std::string(errorBuffer);
    if (IsSocketFailure(code)) throw EHttpSocketError(message);
    throw EHttpError(message);
}

void ThrowMultiError(CURLMcode code) {
    throw EHttpError(std::string("HTTP transport failure: ") + curl_multi_strerror(code));
}

}  // namespace mv::detail
