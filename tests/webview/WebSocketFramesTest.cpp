/*
 * Checks the WebSocket framing code in both directions: the handshake answer, the frames a server
 * writes, and the reader that turns a client's bytes into messages. The reader is fed with Feed
 * and drained with Next until it has nothing more, and Failed tells whether the stream broke the
 * protocol.
 */
#include "app/webview/detail/WebSocketFrames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ClientFrames.h"

namespace mv::webview::detail {
namespace {

using testing::ClientFrame;

TEST(WebSocketFrames, TheHandshakeKeyIsTheOneOfTheStandard) {
    EXPECT_EQ(WebSocketAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketFrames, ServerFramesCarryTheLengthInTheShortestForm) {
    // The sizes sit on both sides of each change of length form. Up to 125 the length fits the
    // second byte; 126 to 65535 adds two bytes (2 + 2 = 4), and from 65536 eight (2 + 8 = 10).
    // Server frames are unmasked, so no mask key is counted.
    for (std::size_t size : {0u, 125u, 126u, 65535u, 65536u}) {
        const std::string frame = WebSocketFrame(kWsText, std::string(size, 'x'));
        const std::size_t header = size <= 125 ? 2 : size <= 65535 ? 4 : 10;
        EXPECT_EQ(frame.size(), header + size) << size;
        // 0x81 is the final-fragment bit 0x80 together with the text opcode 1.
        EXPECT_EQ(static_cast<unsigned char>(frame[0]), 0x81);
    }
}

TEST(WebSocketFrames, MessagesAreJoinedFromFragmentsAndBytesThatArriveOneByOne) {
    const std::string big(70000, 'b');
    // 0x01 starts a text message without the final bit and 0x80 ends it, with a ping between them.
    // The 70000 bytes need the eight-byte length form, and the close frame carries status 0x03e8,
    // which is 1000.
    const std::string stream = ClientFrame(0x01, "{\"id\":1") + ClientFrame(0x89, "ping") + ClientFrame(0x80, "}") +
                               ClientFrame(0x82, big) + ClientFrame(0x88, "\x03\xe8");
    WebSocketReader reader(1 << 20);
    std::vector<WebSocketReader::Message> messages;
    for (char byte : stream) {
        reader.Feed(std::string_view(&byte, 1));
        while (auto message = reader.Next()) messages.push_back(std::move(*message));
    }
    ASSERT_FALSE(reader.Failed());
    ASSERT_EQ(messages.size(), 4u);
    // The ping comes out first because the text message is complete only with its second fragment.
    EXPECT_EQ(messages[0].opcode, kWsPing) << "a control frame may come between fragments";
    EXPECT_EQ(messages[1].opcode, kWsText);
    EXPECT_EQ(messages[1].payload, "{\"id\":1}");
    EXPECT_EQ(messages[2].payload, big);
    EXPECT_EQ(messages[3].opcode, kWsClose);
}

TEST(WebSocketFrames, AStreamThatBreaksTheRulesFailsForGood) {
    struct Case {
        const char* what;
        std::string stream;
    } cases[] = {
        {"unmasked", ClientFrame(0x81, "x", false)},
        {"larger than the bound", ClientFrame(0x81, std::string(101, 'x'))},
        {"fragments larger than the bound",
         ClientFrame(0x01, std::string(60, 'x')) + ClientFrame(0x80, std::string(60, 'x'))},
        {"a continuation without a start", ClientFrame(0x80, "x")},
        {"a new message inside a fragmented one", ClientFrame(0x01, "x") + ClientFrame(0x81, "y")},
        {"a fragmented control frame", ClientFrame(0x09, "x")},
        {"reserved bits", ClientFrame(0xC1, "x")},
        {"an unknown opcode", ClientFrame(0x83, "x")},
        // A declared length beyond the bound fails before its bytes arrive.
        {"a huge declared length", std::string("\x81\xff\x7f\xff\xff\xff\xff\xff\xff\xff", 10)},
    };
    for (const auto& c : cases) {
        // With a bound of 100, the single frame of 101 is one too many, and the two fragments of
        // 60 pass one by one but make 120 together.
        WebSocketReader reader(100);
        // The valid frame at the end shows that a failed reader does not recover: "after" must not
        // come out as a message.
        reader.Feed(c.stream + ClientFrame(0x81, "after"));
        std::vector<std::string> payloads;
        while (auto message = reader.Next()) payloads.push_back(message->payload);
        EXPECT_TRUE(reader.Failed()) << c.what;
        EXPECT_EQ(payloads, std::vector<std::string>{}) << c.what;
    }
}

}  // namespace
}  // namespace mv::webview::detail
