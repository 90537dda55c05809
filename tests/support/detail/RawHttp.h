#pragma once

// One plain HTTP request through libcurl, for setting up and checking the peers.

#include "tests/support/CouchPeer.h"

#include <chrono>
#include <string>
#include <string_view>

namespace mv::test::detail {

struct RawRequest {
    std::string url;
    std::string_view method = "GET";
    std::string_view body;
    std::string_view contentType = "application/json";
    std::string user;  ///< Basic auth when not empty
    std::string password;
    std::chrono::milliseconds timeout = std::chrono::seconds(30);
};

/// Throws std::runtime_error with curl's message on a transport failure.
CouchReply SendRaw(const RawRequest& request);

/// `text` with every byte but the unreserved ones percent-encoded (for a path segment).
std::string EscapeSegment(std::string_view text);

}  // namespace mv::test::detail
