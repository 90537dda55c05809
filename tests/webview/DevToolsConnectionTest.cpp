/*
 * Checks how DevToolsConnection matches replies, events and failures to commands, with no real
 * browser. A test sends commands through the connection or a DevToolsSession; the fake transport
 * parses them into a shared record, and the test answers by calling the handlers that the
 * connection passed to Start. Handlers made by Record() collect the outcomes in one list. Replies,
 * events and a closing browser take effect inside the call that delivers them, while timeouts and
 * sends after the end need the io_context to run.
 */
#include "app/webview/detail/DevToolsConnection.h"
#include "app/webview/detail/DevToolsSession.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>

namespace mv::webview::detail {
namespace {

// Records what the connection sends and lets the test play the browser.
class FakeTransport final : public ITransport {
public:
    // Held by the fixture as well as the transport: the connection takes the transport as a
    // unique_ptr, so the test reaches its messages and handlers through this shared part.
    struct Shared {
        std::vector<Json> sent;
        MessageHandler deliver;
        CloseHandler close;
    };
    explicit FakeTransport(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    void Start(MessageHandler onMessage, CloseHandler onClose) override {
        shared_->deliver = std::move(onMessage);
        shared_->close = std::move(onClose);
    }
    void Send(std::string message) override { shared_->sent.push_back(Json::parse(message)); }

private:
    std::shared_ptr<Shared> shared_;
};

class DevToolsConnectionTest : public ::testing::Test {
protected:
    DevToolsConnectionTest() : connection(io, std::make_unique<FakeTransport>(browser)) {}

    void Reply(const Json& message) { browser->deliver(message.dump()); }
    // Needs at least one sent command, as back() on an empty vector is undefined.
    std::int64_t LastId() const { return browser->sent.back()["id"].get<std::int64_t>(); }
    // Entries are appended as commands complete, so their order in `replies` can differ from the
    // order of sending.
    ReplyHandler Record() {
        return [this](const CommandReply& reply) { replies.push_back(reply); };
    }

    asio::io_context io;
    // Must stay between `io` and `connection`: members are initialised in declaration order, and
    // the connection's initialiser uses both.
    std::shared_ptr<FakeTransport::Shared> browser = std::make_shared<FakeTransport::Shared>();
    DevToolsConnection connection;
    std::vector<CommandReply> replies;
};

TEST_F(DevToolsConnectionTest, NumbersCommandsAndAddsTheSessionId) {
    connection.Send("Target.getTargets", Json::object(), {});
    DevToolsSession session(connection, "S1", "T1");
    session.Send("Page.navigate", {{"url", "about:blank"}});
    ASSERT_EQ(browser->sent.size(), 2u);
    EXPECT_EQ(browser->sent[0].dump(), R"({"id":1,"method":"Target.getTargets","params":{}})");
    // Ids are counted per connection, not per session: the session's first command gets 2 because
    // the connection already used 1.
    EXPECT_EQ(browser->sent[1].dump(),
              R"({"id":2,"method":"Page.navigate","params":{"url":"about:blank"},"sessionId":"S1"})");
}

TEST_F(DevToolsConnectionTest, RoutesEachReplyToItsCommandAndNamesTheCommandInErrors) {
    connection.Send("Page.printToPDF", Json::object(), Record());
    const auto printId = LastId();
    connection.Send("Runtime.evaluate", Json::object(), Record());
    const auto evaluateId = LastId();
    // Answered in reverse order of sending, so matching replies by position instead of by id would
    // fail the checks below.
    Reply({{"id", evaluateId}, {"result", {{"value", 3}}}});
    Reply({{"id", printId}, {"error", {{"code", -32000}, {"message", "Printing failed"}}}});
    Reply({{"id", printId}, {"result", Json::object()}});  // a second answer is ignored
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_TRUE(replies[0].Ok());
    EXPECT_EQ(replies[0].method, "Runtime.evaluate");
    EXPECT_EQ(replies[0].result["value"], 3);
    EXPECT_EQ(replies[1].error, "Page.printToPDF: Printing failed");
    // A result and an error both remove their command from the pending ones.
    EXPECT_EQ(connection.PendingCount(), 0u);
}

TEST_F(DevToolsConnectionTest, ACommandWithoutAnswerTimesOutWithItsName) {
    connection.Send("Page.navigate", Json::object(), Record(), {}, std::chrono::milliseconds(1));
    connection.Send("Page.enable", Json::object(), {});  // no handler: never times out
    // The only outcome expected is that of the 1 ms command; 200 ms leaves a slow machine ample
    // time to reach it.
    io.run_for(std::chrono::milliseconds(200));
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].error, "Page.navigate: timed out after 1 ms");
    // Id 1 is Page.navigate, the first command of this connection.
    Reply({{"id", 1}, {"result", Json::object()}});  // too late: dropped
    EXPECT_EQ(replies.size(), 1u);
}

TEST_F(DevToolsConnectionTest, WhenTheBrowserGoesAwayEveryPendingCommandFailsAtOnce) {
    bool closed = false;
    connection.SetCloseHandler([&] { closed = true; });
    connection.Send("Target.createTarget", Json::object(), Record());
    connection.Send("Page.printToPDF", Json::object(), Record());
    browser->close();
    // Both handlers have run inside close(), in the order the commands were sent, without the loop
    // running.
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0].error, "Target.createTarget: browser closed");
    EXPECT_EQ(replies[1].error, "Page.printToPDF: browser closed");
    EXPECT_TRUE(closed);
    EXPECT_TRUE(connection.Closed());

    connection.Send("Page.reload", Json::object(), Record());  // after the end: fails on the loop
    // The handler has not run inside Send; the failure arrives only once io.run() gives the loop
    // its turn.
    EXPECT_EQ(replies.size(), 2u);
    io.run();
    ASSERT_EQ(replies.size(), 3u);
    EXPECT_EQ(replies[2].error, "Page.reload: browser closed");
}

TEST_F(DevToolsConnectionTest, RoutesEventsToTheirSessionOrTheBrowser) {
    std::vector<std::string> seen;
    connection.SetBrowserEventHandler(
        [&](const std::string& method, const Json&) { seen.push_back("browser " + method); });
    DevToolsSession first(connection, "S1", "T1");
    DevToolsSession second(connection, "S2", "T2");
    first.On("Page.loadEventFired", [&](const Json& params) { seen.push_back("S1 " + params["timestamp"].dump()); });
    second.On("Page.loadEventFired", [&](const Json&) { seen.push_back("S2"); });
    Reply({{"method", "Page.loadEventFired"}, {"params", {{"timestamp", 5}}}, {"sessionId", "S1"}});
    Reply({{"method", "Target.targetCreated"}, {"params", Json::object()}});
    Reply({{"method", "Page.loadEventFired"}, {"params", Json::object()}, {"sessionId", "S2"}});
    // No session is called "gone". The event must not fall through to the browser handler either,
    // so four messages leave only three entries in `seen`.
    Reply({{"method", "Page.loadEventFired"}, {"params", Json::object()}, {"sessionId", "gone"}});
    EXPECT_EQ(seen, (std::vector<std::string>{"S1 5", "browser Target.targetCreated", "S2"}));
}

TEST_F(DevToolsConnectionTest, AClosedSessionDropsItsPendingCommandsWithoutCallingThem) {
    auto session = std::make_unique<DevToolsSession>(connection, "S1", "T1");
    session->Send("Page.printToPDF", Json::object(), Record());
    const auto id = LastId();
    connection.Send("Target.getTargets", Json::object(), Record());
    session.reset();
    // Two commands were pending; the session took its own with it, and the one sent directly on
    // the connection stays.
    EXPECT_EQ(connection.PendingCount(), 1u);
    Reply({{"id", id}, {"result", Json::object()}});
    // Fails what is still pending, which shows that the late reply above and the session's end
    // produced no entry of their own.
    browser->close();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0].method, "Target.getTargets");
}

TEST_F(DevToolsConnectionTest, IgnoresMessagesThatAreNotJsonObjects) {
    connection.Send("Page.enable", Json::object(), Record());
    browser->deliver("not json");
    browser->deliver("[1,2]");
    // The command is still pending after both bad messages and gets its reply as usual.
    Reply({{"id", 1}, {"result", Json::object()}});
    EXPECT_EQ(replies.size(), 1u);
}

}  // namespace
}  // namespace mv::webview::detail
