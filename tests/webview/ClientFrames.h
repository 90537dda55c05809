#pragma once

// WebSocket frames as a client sends them (masked), for tests of the debugging endpoint.

#include <string>

#include "app/webview/detail/WebSocketFrames.h"

namespace mv::webview::testing {

/// A frame with the given first byte (FIN, reserved bits and opcode), masked unless told not.
inline std::string ClientFrame(unsigned char first, const std::string& payload, bool masked = true) {
    std::string frame = detail::WebSocketFrame(first & 0x0F, payload);
    frame[0] = static_cast<char>(first);
    if (!masked) return frame;
    const std::size_t header = frame.size() - payload.size();
    frame[1] = static_cast<char>(frame[1] | 0x80);
    const std::string key = "\x0f\xf0\x55\xaa";
    std::string out = frame.substr(0, header) + key;
    for (std::size_t i = 0; i < payload.size(); ++i) out += static_cast<char>(payload[i] ^ key[i % 4]);
    return out;
}

}  // namespace mv::webview::testing
