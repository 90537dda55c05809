/*
 * Tests the availability probe and the choice of the local address without leaving the machine. A
 * small HTTP server on the loopback interface runs on a thread of its own, answers with a fixed
 * status or stays silent, and stores each request under a mutex for the test to read. The account
 * sent by the probe comes from environment variables that the fixture sets and clears around each
 * test.
 */
#include "foundation/TApp.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using mv::TApp;
using namespace std::chrono_literals;

/// A loopback HTTP listener that answers every request with one fixed status, or never
/// answers when the status is 0. It keeps the last request it read.
class FixedReplyServer {
public:
    explicit FixedReplyServer(int status) : status_(status) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 8);
        // The address was bound with port 0, which lets the system pick a free port; it is read
        // back here so that Url can name it.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, when the listener is ready for Serve to use.
        thread_ = std::jthread([this](std::stop_token stop) { Serve(stop); });
    }
    // The thread polls the listener until it ends, so it has to be joined before the socket is
    // closed.
    ~FixedReplyServer() {
        thread_.request_stop();
        thread_.join();
        ::close(listener_);
    }

    std::string Url(const std::string& path = "/morvena-jobs") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    std::string LastRequest() {
        std::lock_guard lock(mutex_);
        return request_;
    }

private:
    // Waits in slices of 20 ms, so a stop request is noticed soon even when no client or no data
    // arrives. False means that a stop was requested.
    static bool WaitReadable(int fd, const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    // Handles one client at a time. A silent server stays with its first client until the stop.
    void Serve(std::stop_token stop) {
        while (WaitReadable(listener_, stop)) {
            int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            std::string request;
            char buffer[2048];
            // A request may arrive in pieces, so reading goes on to the blank line that ends the
            // headers, or until the client closes, an error occurs or a stop is requested.
            while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(client, stop)) {
                ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<std::size_t>(got));
            }
            {
                // Stored before the reply goes out, so a client that has its answer can already
                // read the request through LastRequest.
                std::lock_guard lock(mutex_);
                request_ = request;
            }
            if (status_ == 0) {
                while (!stop.stop_requested()) std::this_thread::sleep_for(10ms);
            } else {
                // The length matches the two-byte body. MSG_NOSIGNAL below keeps a client that has
                // hung up from ending the test program with SIGPIPE.
                std::string reply =
                    "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
                ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
            }
            ::close(client);
        }
    }

    int status_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::string request_;
    std::jthread thread_;
};

// Lets the system assign a free port and closes the socket again, so that a connection to that
// port finds no listener.
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

class TAppNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("MORVENA_COUCH_USER", "press", 1);
        ::setenv("MORVENA_COUCH_PASSWORD", "secret", 1);
    }
    void TearDown() override {
        ::unsetenv("MORVENA_COUCH_USER");
        ::unsetenv("MORVENA_COUCH_PASSWORD");
        ::unsetenv("MORVENA_LOCAL_IP");
        // The override is held in the program and not in the environment, so it needs clearing of
        // its own before the next test.
        TApp::OverrideLocalIP("");
    }
};

TEST_F(TAppNetwork, IsURLAvailableOnlyForSuccessfulReplies) {
    // A redirect counts as unavailable, just like the client and server errors.
    const std::pair<int, bool> cases[] = {{200, true},  {201, true},  {301, false},
                                          {401, false}, {404, false}, {500, false}};
    for (auto [status, expected] : cases) {
        FixedReplyServer server(status);
        EXPECT_EQ(TApp::IsURLAvailable(server.Url(), 2500), expected) << status;
    }
}

TEST_F(TAppNetwork, IsURLAvailableSendsTheConfiguredAccountFromTheStart) {
    FixedReplyServer server(200);
    // The server answers 200 and never sends a challenge, so the account is seen here only if the
    // probe sends it unasked.
    ASSERT_TRUE(TApp::IsURLAvailable(server.Url("/morvena-jobs"), 2500));
    const std::string request = server.LastRequest();
    EXPECT_EQ(request.rfind("GET /morvena-jobs HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_NE(request.find("Authorization: Basic cHJlc3M6c2VjcmV0\r\n"), std::string::npos) << request;
}

TEST_F(TAppNetwork, IsURLAvailableIsFalseWhereNothingListensOrForOtherSchemes) {
    EXPECT_FALSE(TApp::IsURLAvailable("http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", 500));
    // The scheme alone must rule this out, whether or not the file exists.
    EXPECT_FALSE(TApp::IsURLAvailable("file:///etc/hostname", 500));
    EXPECT_FALSE(TApp::IsURLAvailable("not a url", 500));
}

TEST_F(TAppNetwork, IsURLAvailableIsFalseForASilentServerAfterItsTimeoutOrOnAStop) {
    FixedReplyServer silent(0);
    // The time-out bounds the reply too: a server that accepts and never answers is down.
    EXPECT_FALSE(TApp::IsURLAvailable(silent.Url(), 300));

    // A stop ends a probe whose time-out is far away.
    FixedReplyServer held(0);
    std::stop_source stop;
    // Starts as true, so that a false at the end must come from the probe itself.
    std::atomic<bool> available{true};
    // The time-out is ten minutes, so an end within seconds can be credited to the stop.
    std::jthread probe([&] { available = TApp::IsURLAvailable(held.Url("/after-stop"), 600'000, stop.get_token()); });
    // Waits until the request has reached the server, so that the stop meets a probe already
    // waiting for its reply. The limit keeps the test from hanging if no request comes.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (held.LastRequest().empty() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    const bool asked = !held.LastRequest().empty();
    // A failed assertion leaves the function, and the thread's destructor then joins the probe.
    // The probe listens to this stop source and not to the thread's own, so without this line the
    // join could last the full time-out.
    if (!asked) stop.request_stop();
    ASSERT_TRUE(asked);
    const auto stopped = std::chrono::steady_clock::now();
    stop.request_stop();
    probe.join();
    EXPECT_FALSE(available);
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 10s);
}

TEST_F(TAppNetwork, LocalIPTakesTheOverrideThenTheEnvironmentThenTheInterfaces) {
    TApp::OverrideLocalIP("127.0.0.7");
    ::setenv("MORVENA_LOCAL_IP", "127.0.0.9", 1);
    EXPECT_EQ(TApp::LocalIP(), "127.0.0.7");
    // An empty text removes the override, and the variable, set all along, shows through.
    TApp::OverrideLocalIP("");
    EXPECT_EQ(TApp::LocalIP(), "127.0.0.9");
    ::unsetenv("MORVENA_LOCAL_IP");
    const std::string found = TApp::LocalIP();
    in_addr parsed{};
    // A machine may have no address besides loopback, and then this fixed text is the answer. A
    // real address must parse as IPv4 and must not be a loopback one.
    if (found != "No IP Address") {
        EXPECT_EQ(::inet_pton(AF_INET, found.c_str(), &parsed), 1) << found;
        EXPECT_NE(found.rfind("127.", 0), 0u) << found;
    }
}

}  // namespace
