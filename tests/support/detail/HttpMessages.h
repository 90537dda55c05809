#pragma once

// Reading request heads and writing replies of the scripted HTTP server.

#include "tests/support/ScriptedServer.h"

#include <cstddef>
#include <string>

namespace mv::test::detail {

/// Method, target and headers from the text up to and including the blank line; never throws.
ScriptedRequest ParseRequestHead(const std::string& head);
bool ExpectsContinue(const ScriptedRequest& request);
bool IsChunked(const ScriptedRequest& request);
/// The Content-Length, 0 when absent or unreadable.
std::size_t ContentLength(const ScriptedRequest& request);
/// Keeps the connection unless the request says "Connection: close" (clients speak HTTP/1.1).
bool WantsKeepAlive(const ScriptedRequest& request);
/// The whole reply: status line, headers (Content-Length added when absent and the body is not
/// chunked, "Connection: close" when closing) and, unless `headOnly` or streamed, the body.
std::string FormatReply(const ScriptedReply& reply, bool headOnly, bool closing);

}  // namespace mv::test::detail
