#pragma once

// The WebSocket wire format (RFC 6455) as a DevTools endpoint needs it: the handshake's accept
// key, and whole messages read from and written into frames.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace mv::webview::detail {

/// The Sec-WebSocket-Accept value for a client's Sec-WebSocket-Key.
std::string WebSocketAcceptKey(std::string_view clientKey);

/// One unmasked frame from the server: FIN set, the given opcode, the payload.
std::string WebSocketFrame(unsigned char opcode, std::string_view payload);

inline constexpr unsigned char kWsContinuation = 0x0, kWsText = 0x1, kWsBinary = 0x2, kWsClose = 0x8, kWsPing = 0x9,
                               kWsPong = 0xA;

/// Reads a client's frames (masked, as a client must send them) and joins fragments into whole
/// messages. Feed it the bytes as they arrive; a message larger than the bound, an unmasked
/// frame or a broken sequence makes it fail for good.
class WebSocketReader {
public:
    struct Message {
        unsigned char opcode;  // text, binary, close, ping or pong
        std::string payload;
    };

    explicit WebSocketReader(std::size_t maxMessage) : maxMessage_(maxMessage) {}

    void Feed(std::string_view bytes) { buffer_.append(bytes); }
    /// The next whole message, nothing when more bytes are needed or the stream failed.
    std::optional<Message> Next();
    bool Failed() const { return failed_; }

private:
    std::optional<Message> Fail();

    std::size_t maxMessage_;
    std::string buffer_;
    std::size_t read_ = 0;  // bytes of buffer_ already taken
    std::string fragments_;
    unsigned char fragmentedOpcode_ = 0;
    bool failed_ = false;
};

}  // namespace mv::webview::detail
