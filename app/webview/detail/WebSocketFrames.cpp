/*
 * Computes the handshake reply key, builds unmasked server frames and turns a client's byte stream
 * back into messages. Bytes given to Feed pile up in buffer_, and Next consumes them one complete
 * frame at a time, joining data fragments until the final one arrives. A caller should call Next
 * until it returns nothing, then use Failed to tell a broken stream from one that needs more
 * bytes.
 */
#include "app/webview/detail/WebSocketFrames.h"

#include <array>
#include <cstdint>

#include <openssl/sha.h>

#include "foundation/Base64.h"

namespace mv::webview::detail {
namespace {

constexpr std::string_view kHandshakeGuid = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr unsigned char kFin = 0x80;
constexpr unsigned char kMasked = 0x80;
constexpr std::size_t kShortLength = 125;
constexpr unsigned char kLength16 = 126, kLength64 = 127;

bool IsControl(unsigned char opcode) { return opcode >= kWsClose; }

}  // namespace

std::string WebSocketAcceptKey(std::string_view clientKey) {
    const std::string joined = std::string(clientKey) + std::string(kHandshakeGuid);
    std::array<unsigned char, SHA_DIGEST_LENGTH> digest{};
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest.data());
    // The raw 20 digest bytes are encoded, not their hex form, which gives 28 characters.
    return Base64Encode(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

std::string WebSocketFrame(unsigned char opcode, std::string_view payload) {
    std::string frame;
    frame += static_cast<char>(kFin | opcode);
    const std::uint64_t size = payload.size();
    if (size <= kShortLength) {
        frame += static_cast<char>(size);
    } else if (size <= 0xFFFF) {
        // Longer sizes follow in network byte order: 300 is 0x012C, so the bytes are 126, 0x01,
        // 0x2C.
        frame += static_cast<char>(kLength16);
        for (int shift = 8; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
    } else {
        frame += static_cast<char>(kLength64);
        for (int shift = 56; shift >= 0; shift -= 8) frame += static_cast<char>((size >> shift) & 0xFF);
    }
    frame.append(payload);
    return frame;
}

std::optional<WebSocketReader::Message> WebSocketReader::Fail() {
    failed_ = true;
    buffer_.clear();
    fragments_.clear();
    return std::nullopt;
}

std::optional<WebSocketReader::Message> WebSocketReader::Next() {
    for (;;) {
        // This test must stay ahead of the substr call: Fail clears buffer_ but leaves read_, and
        // an offset past the end would throw.
        if (failed_) return std::nullopt;
        const std::string_view rest = std::string_view(buffer_).substr(read_);
        if (rest.size() < 2) break;
        const auto byte = [&rest](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
        const bool fin = (byte(0) & kFin) != 0;
        const unsigned char opcode = byte(0) & 0x0F;
        if ((byte(0) & 0x70) != 0 || (byte(1) & kMasked) == 0) return Fail();
        std::size_t header = 2;
        std::uint64_t size = byte(1) & 0x7F;
        if (size == kLength16 || size == kLength64) {
            const std::size_t bytes = size == kLength16 ? 2 : 8;
            if (rest.size() < header + bytes) break;
            size = 0;
            for (std::size_t i = 0; i < bytes; ++i) size = (size << 8) | byte(header + i);
            header += bytes;
        }
        // The bound is checked from the header alone, before waiting for the payload. Testing size
        // first also keeps the sum from overflowing.
        if (size > maxMessage_ || fragments_.size() + size > maxMessage_) return Fail();
        if (IsControl(opcode) && (!fin || size > kShortLength)) return Fail();
        // Nothing has been consumed yet, so the next call parses this header again with more
        // bytes. The 4 is the masking key.
        if (rest.size() < header + 4 + size) break;
        std::string payload(rest.substr(header + 4, size));
        for (std::size_t i = 0; i < payload.size(); ++i)
            payload[i] = static_cast<char>(payload[i] ^ rest[header + i % 4]);
        read_ += header + 4 + size;
        // Consumed bytes are dropped when the buffer is used up or more than 65536 have gathered,
        // which avoids shifting the remainder after each small frame.
        if (read_ == buffer_.size() || read_ > (1u << 16)) {
            buffer_.erase(0, read_);
            read_ = 0;
        }
        // A control frame may arrive between fragments, so it is returned without touching the
        // message being joined.
        if (IsControl(opcode)) return Message{opcode, std::move(payload)};
        if (opcode == kWsContinuation) {
            // Zero means that no message is in progress, so there is nothing to continue.
            if (fragmentedOpcode_ == 0) return Fail();
            fragments_ += payload;
        } else if (opcode == kWsText || opcode == kWsBinary) {
            if (fragmentedOpcode_ != 0) return Fail();
            fragmentedOpcode_ = opcode;
            fragments_ = std::move(payload);
        } else {
            return Fail();
        }
        if (!fin) continue;
        Message message{fragmentedOpcode_, std::move(fragments_)};
        fragments_.clear();
        fragmentedOpcode_ = 0;
        return message;
    }
    return std::nullopt;
}

}  // namespace mv::webview::detail
