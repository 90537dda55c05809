#pragma once

// The one place that turns libcurl's result codes into the HTTP layer's errors.

#include <curl/curl.h>

#include <string_view>

namespace mv::detail {

/// Throws EHttpSocketError for a connection that could not be made or was lost, EHttpError for
/// every other failure; the message is curl's error buffer, else its code text.
[[noreturn]] void ThrowTransportError(CURLcode code, std::string_view errorBuffer);

/// Throws EHttpError for a failure of the multi interface itself.
[[noreturn]] void ThrowMultiError(CURLMcode code);

}  // namespace mv::detail
