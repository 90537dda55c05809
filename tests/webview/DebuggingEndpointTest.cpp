// The debugging endpoint serves the operator's account alone: another account is refused, also
// when the socket's modes would let it in, while the operator's tools list the page and drive it.

#include "app/webview/detail/DebuggingEndpoint.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrowserTestSupport.h"
#include "ClientFrames.h"
#include "TempFolder.h"
#include "app/webview/detail/ChromiumBrowser.h"
#include "app/webview/detail/WebSocketFrames.h"

namespace mv::webview::detail {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

constexpr const char* kUserAdd = "/usr/sbin/useradd";
constexpr const char* kUserDel = "/usr/sbin/userdel";

// Answers the program's exit status, or -1 when it did not end by itself, so comparing with 0
// covers both kinds of failure.
int RunCommand(const std::vector<std::string>& argv) {
    auto child = ChildProcess::Spawn(argv, {});
    const int status = child.Finish(60s);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// An account made for the test, with a name of its own, removed at the end.
class TemporaryAccount {
public:
    TemporaryAccount() {
        // Process id and random number keep test runs at the same time from asking for the same
        // name.
        name_ = "mvdbg" + std::to_string(getpid()) + "x" + std::to_string(std::random_device{}() % 10000);
        // Leaving here keeps made_ false, so the destructor never removes an account this object
        // did not make.
        if (RunCommand({kUserAdd, "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", name_}) != 0) return;
        if (const passwd* entry = getpwnam(name_.c_str())) {
            uid_ = entry->pw_uid;
            gid_ = entry->pw_gid;
            made_ = true;
        }
    }
    ~TemporaryAccount() {
        if (made_) RunCommand({kUserDel, name_});
    }
    bool Made() const { return made_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }

private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool made_ = false;
};

// A blocking client of the socket; every read gives up after a while.
class SocketClient {
public:
    explicit SocketClient(const std::filesystem::path& path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Without this limit a server that neither answers nor closes would block the test for
        // good; after 30 seconds a read gives up and Receive answers an empty string.
        timeval limit{30, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // One byte is left free, and the structure starts out zeroed, so the path always ends in a
        // zero byte.
        path.string().copy(address.sun_path, sizeof(address.sun_path) - 1);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    // The object owns the descriptor, so it must not be copied, or two destructors would close the
    // same number.
    ~SocketClient() { close(fd_); }
    bool Connected() const { return connected_; }

    void Send(const std::string& bytes) const {
        for (std::size_t sent = 0; sent < bytes.size();) {
            // One call may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a
            // closed peer into an error instead of a signal that would end the test program. The
            // error is not reported here; it shows as an empty answer later.
            const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    /// Bytes as they come; empty at the end of the stream or when none came in time.
    std::string Receive() const {
        char buffer[65536];
        const ssize_t n = recv(fd_, buffer, sizeof(buffer), 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }
    std::string ReceiveAll() const {
        std::string all;
        // Runs until the server closes the connection or the time limit passes, so it suits one
        // request per connection.
        for (std::string more = Receive(); !more.empty(); more = Receive()) all += more;
        return all;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// Answers an empty string for any status but 200. Callers parse the result with exceptions off, so
// a refusal becomes a failed expectation instead of a throw.
std::string HttpBody(const std::filesystem::path& socket, const std::string& path) {
    SocketClient client(socket);
    client.Send("GET " + path + " HTTP/1.1\r\nHost: localhost\r\n\r\n");
    const std::string reply = client.ReceiveAll();
    const std::size_t body = reply.find("\r\n\r\n");
    return reply.starts_with("HTTP/1.1 200") && body != std::string::npos ? reply.substr(body + 4) : std::string();
}

// A DevTools client on a WebSocket of the endpoint; the server's frames it reads are short
// enough for the test.
class WebSocketClient {
public:
    WebSocketClient(const std::filesystem::path& socket, const std::string& path) : socket_(socket) {
        // The key is the sample of the WebSocket standard, so the matching accept value is known
        // beforehand and can be compared as a constant.
        socket_.Send("GET " + path +
                     " HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
        while (pending_.find("\r\n\r\n") == std::string::npos) {
            const std::string more = socket_.Receive();
            if (more.empty()) return;
            pending_ += more;
        }
        const std::size_t end = pending_.find("\r\n\r\n") + 4;
        // The accept value must stand inside the headers. A missing one is covered too, since npos
        // is greater than any position.
        open_ = pending_.starts_with("HTTP/1.1 101") &&
                pending_.find("Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=") < end;
        // Only the headers go; bytes that came along with them already belong to the first frames.
        pending_.erase(0, end);
    }
    bool Open() const { return open_; }

    /// Sends the command and answers the reply with its id (events before it are passed over).
    Json Call(const Json& command) {
        // A client must mask its frames. The first byte joins the final-frame bit with the text
        // opcode, so the command goes out as one complete message.
        socket_.Send(testing::ClientFrame(0x80 | kWsText, command.dump()));
        for (;;) {
            // Takes all complete frames from the buffer before it reads again, since one read can
            // bring several. Events have no id, so they compare as null and are passed over. A
            // null result means the stream ended or the time ran out.
            while (auto message = NextMessage())
                if (message->is_object() && message->value("id", Json()) == command["id"]) return *message;
            const std::string more = socket_.Receive();
            if (more.empty()) return Json();
            pending_ += more;
        }
    }

private:
    // Takes one frame off the front of the buffer. While a frame is incomplete the buffer stays
    // untouched and the answer is empty, so the caller can append more bytes and ask again.
    std::optional<Json> NextMessage() {
        if (pending_.size() < 2) return std::nullopt;
        std::size_t header = 2;
        std::size_t size = static_cast<unsigned char>(pending_[1]) & 0x7F;
        if (size == 126) {
            if (pending_.size() < 4) return std::nullopt;
            // A length of 126 means the real size follows in two bytes, high byte first: 0x01 and
            // 0x2C give 300, and the payload then begins at byte 4 instead of 2.
            size = (static_cast<unsigned char>(pending_[2]) << 8) | static_cast<unsigned char>(pending_[3]);
            header = 4;
        }
        if (pending_.size() < header + size) return std::nullopt;
        // Text that is not JSON gives a discarded value instead of a throw; Call skips it, as it
        // is no object.
        Json message = Json::parse(pending_.substr(header, size), nullptr, false);
        pending_.erase(0, header + size);
        return message;
    }

    SocketClient socket_;
    std::string pending_;
    bool open_ = false;
};

// Leaves out the id, which the caller must add, and the session id where the command goes through
// the browser's socket.
Json Evaluate(const std::string& expression) {
    return Json{{"method", "Runtime.evaluate"}, {"params", {{"expression", expression}}}};
}

// A member of a reply; null when the reply or a member on the way is missing.
Json At(const Json& value, std::initializer_list<const char*> path) {
    const Json* at = &value;
    for (const char* name : path) {
        // The check has to come first, because operator[] on a const object does not handle a
        // missing member.
        if (!at->is_object() || !at->contains(name)) return Json();
        at = &(*at)[name];
    }
    return *at;
}

// Whether an account reaches the endpoint: a child process that runs as that account connects
// and asks for the page list. Its exit status: 0 refused, 1 answered.
bool AccountIsAnswered(const TemporaryAccount& account, const std::filesystem::path& socket) {
    const pid_t child = fork();
    if (child == 0) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups. Status 2 keeps a failed change of account apart from a refusal.
        if (setgroups(0, nullptr) != 0 || setgid(account.Gid()) != 0 || setuid(account.Uid()) != 0) _exit(2);
        SocketClient client(socket);
        if (!client.Connected()) _exit(0);
        client.Send("GET /json/list HTTP/1.1\r\nHost: localhost\r\n\r\n");
        // A connection that is accepted and then closed without a byte also counts as refused.
        // _exit ends the child without running the destructors and exit handlers it inherited from
        // the test, among them the one that removes the account.
        _exit(client.ReceiveAll().empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "the child could not become the account";
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST(DebuggingEndpoint, AnotherAccountIsRefusedWhileTheOperatorsToolsListAndDriveThePage) {
    // Making the account and changing the child's user id both need root, so the test is skipped
    // otherwise.
    if (geteuid() != 0) GTEST_SKIP() << "a second account can only be made as root";
    if (access(kUserAdd, X_OK) != 0) GTEST_SKIP() << "useradd is not installed";
    TemporaryAccount other;
    ASSERT_TRUE(other.Made()) << "no temporary account could be made";

    TempFolder folder("mv-debugging");
    asio::io_context io;
    BrowserLaunch launch;
    launch.userDataFolder = folder.Path() / "profile";
    ChromiumBrowser browser(io, launch);
    // Waits for either outcome, so a browser that fails to start shows its error message below
    // instead of a timeout.
    ASSERT_TRUE(testing::RunUntil(
        io, [&] { return browser.State() != BrowserState::Starting; }, 60s));
    ASSERT_EQ(browser.State(), BrowserState::Ready) << browser.ErrorMessage();
    std::unique_ptr<DevToolsSession> page;
    browser.OpenPage([&](std::unique_ptr<DevToolsSession> session, const std::string&) { page = std::move(session); });
    ASSERT_TRUE(testing::RunUntil(io, [&] { return page != nullptr; }));

    const auto socket = folder.Path() / "run" / "devtools.sock";
    // Declared after the loop and the browser whose connection it uses, so it is destroyed before
    // them.
    DebuggingEndpoint endpoint(io, browser.Connection(), socket);
    struct stat status {};
    ASSERT_EQ(stat(socket.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(socket.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // The loop serves the endpoint while the clients below wait for their answers.
    std::atomic<bool> done = false;
    // The clients block while they wait, so the loop needs a thread of its own. The short slices
    // let it notice the flag, and restart lets it go on after running out of work.
    std::thread loop([&] {
        while (!done) {
            io.restart();
            io.run_for(20ms);
        }
    });
    struct Case {
        const char* modes;
        // With the first modes the file system alone keeps the account out. The second let it pass
        // the folders and connect, so there the refusal must come from the endpoint itself.
        mode_t folderMode, socketMode;
    } cases[] = {{"as made", 0700, 0600}, {"opened to everyone", 0711, 0666}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.modes);
        // Each folder on the way to the socket needs the execute bit for the other account, so
        // both folders are changed.
        chmod(folder.Path().c_str(), c.folderMode);
        chmod(socket.parent_path().c_str(), c.folderMode);
        chmod(socket.c_str(), c.socketMode);
        EXPECT_FALSE(AccountIsAnswered(other, socket));
    }
    const Json pages = Json::parse(HttpBody(socket, "/json/list"), nullptr, false);
    std::string address;
    // An answer that is no list becomes an empty one, and the missing address is then reported
    // below.
    for (const Json& entry : pages.is_array() ? pages : Json::array())
        if (entry.value("id", "") == page->TargetId()) address = entry.value("webSocketDebuggerUrl", "");
    EXPECT_FALSE(address.empty()) << "the page is listed: " << pages.dump();
    const Json version = Json::parse(HttpBody(socket, "/json/version"), nullptr, false);
    EXPECT_TRUE(version.is_object() && version.value("Browser", "").starts_with("Chrome")) << version.dump();
    // A page's WebSocket speaks to that page.
    WebSocketClient pageClient(socket, address.substr(std::string("ws://localhost").size()));
    Json inPage = Evaluate("6 * 7");
    inPage["id"] = 7;
    const Json pageReply = pageClient.Open() ? pageClient.Call(inPage) : Json();
    // The browser's WebSocket attaches to the page itself and speaks to its own session only.
    WebSocketClient browserClient(socket, "/devtools/browser");
    // With flatten set, commands for the page travel on this same connection and name their
    // session by sessionId.
    const Json attached = browserClient.Call({{"id", 1},
                                              {"method", "Target.attachToTarget"},
                                              {"params", {{"targetId", page->TargetId()}, {"flatten", true}}}});
    const std::string session = At(attached, {"result", "sessionId"}).is_string()
                                    ? At(attached, {"result", "sessionId"}).get<std::string>()
                                    : "";
    // A loaded page says "complete", eight letters, so the sum is 48. It differs from the 42
    // above, so the two replies cannot be confused.
    Json inSession = Evaluate("document.readyState.length + 40");
    inSession["id"] = 2;
    inSession["sessionId"] = session;
    const Json sessionReply = browserClient.Call(inSession);
    Json inForeignSession = Evaluate("1");
    inForeignSession["id"] = 3;
    // This session belongs to the program's own connection; using it from the client must bring an
    // error.
    inForeignSession["sessionId"] = page->SessionId();
    const Json foreignReply = browserClient.Call(inForeignSession);
    // The thread is stopped before the first ASSERT that could leave the test, because destroying
    // a thread that was not joined ends the program. The replies are all in by now, so the loop is
    // no longer needed.
    done = true;
    loop.join();
    EXPECT_TRUE(pageClient.Open());
    EXPECT_EQ(At(pageReply, {"result", "result", "value"}), 42) << pageReply.dump();
    ASSERT_FALSE(session.empty()) << attached.dump();
    // Attaching made a session of its own instead of handing out the program's.
    EXPECT_NE(session, page->SessionId());
    EXPECT_EQ(At(sessionReply, {"sessionId"}), session) << sessionReply.dump();
    EXPECT_EQ(At(sessionReply, {"result", "result", "value"}), 48) << sessionReply.dump();
    EXPECT_FALSE(At(foreignReply, {"error"}).is_null())
        << "the program's own session is not the client's: " << foreignReply.dump();
}

}  // namespace
}  // namespace mv::webview::detail
