/*
 * Checks the scripted HTTP server with a real curl client: queued replies, the handler that
 * follows them, recorded requests, broken or slow connections, and shutdown. Each test queues
 * replies or sets a handler, sends requests through a Client and compares what curl received with
 * what the server recorded. The client keeps one handle for its whole life, so connection counts
 * show whether the server keeps a connection open between requests.
 */
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestFiles.h"

#include <curl/curl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using mv::test::ScriptedReply;
using mv::test::ScriptedServer;
namespace couch_replies = mv::test::couch_replies;

// One curl handle reused for several requests, as a client with keep-alive does.
class Client {
public:
    // A transport failure shows in code; status then stays 0 if no response line arrived.
    struct Result {
        CURLcode code = CURLE_OK;
        long status = 0;
        std::string body;
    };

    Client() : curl_(curl_easy_init()) {}
    ~Client() {
        // The handle goes first, because it still refers to the header list.
        curl_easy_cleanup(curl_);
        curl_slist_free_all(headers_);
    }
    // The object owns a raw handle and a raw list, so a copy would free both twice.
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Result Perform(const std::string& method, const std::string& url, const std::string& body = {},
                   const std::vector<std::string>& headers = {}, std::chrono::milliseconds timeout = 10s) {
        Begin(url, headers, timeout);
        if (method == "HEAD") {
            // Tells curl to expect no body. With HEAD set merely as a custom method name, curl
            // would wait for the body that the Content-Length announces.
            curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
        } else {
            curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (!body.empty()) {
            // curl keeps only the pointer, so the body has to live until Finish returns. This
            // option alone would make the request a POST; the custom method set above keeps the
            // wanted name.
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.c_str());
            curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        }
        return Finish();
    }

    // A PUT whose body curl sends in chunks (no Content-Length).
    Result PutChunked(const std::string& url, std::string body) {
        // Kept in members because Read is called during the transfer and reaches them through the
        // object's pointer.
        upload_ = std::move(body);
        uploaded_ = 0;
        // Must come before the upload options, since Begin resets the handle and would wipe them.
        Begin(url, {"Transfer-Encoding: chunked"}, 10s);
        curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &Client::Read);
        curl_easy_setopt(curl_, CURLOPT_READDATA, this);
        return Finish();
    }

private:
    void Begin(const std::string& url, const std::vector<std::string>& headers, std::chrono::milliseconds timeout) {
        curl_slist_free_all(headers_);
        headers_ = nullptr;
        for (const auto& header : headers) headers_ = curl_slist_append(headers_, header.c_str());
        // Clears the options of the last request, such as a method or a body, but keeps open
        // connections, which the connection counts in the tests depend on.
        curl_easy_reset(curl_);
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        // By default curl sends the body after about a second even without a "100 Continue". With
        // 60 seconds, longer than the request time-outs used here, a server that omits it makes
        // the request time out.
        curl_easy_setopt(curl_, CURLOPT_EXPECT_100_TIMEOUT_MS, 60000L);
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
    }

    Result Finish() {
        Result result;
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &Client::Collect);
        // Points into a local object, which is enough because the transfer ends inside this
        // function and the next request sets the option anew.
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &result.body);
        result.code = curl_easy_perform(curl_);
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &result.status);
        return result;
    }

    static size_t Collect(char* data, size_t size, size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        // Any other count would make curl abort the transfer with a write error.
        return size * count;
    }
    // Hands out at most 7 bytes per call, so the body travels as several chunks.
    static size_t Read(char* buffer, size_t size, size_t count, void* user) {
        auto* self = static_cast<Client*>(user);
        // The smallest of curl's buffer, the bytes left and 7. A body of 29 bytes goes out as 7,
        // 7, 7, 7 and 1; the next call returns 0, which tells curl that the upload is complete.
        const size_t n = std::min({size * count, self->upload_.size() - self->uploaded_, size_t{7}});
        std::copy_n(self->upload_.data() + self->uploaded_, n, buffer);
        self->uploaded_ += n;
        return n;
    }

    CURL* curl_;
    curl_slist* headers_ = nullptr;
    std::string upload_;
    size_t uploaded_ = 0;
};

struct CannedCase {
    const char* name;
    ScriptedReply reply;
    long status;
    const char* error;
};

TEST(ScriptedServerTest, CannedCouchErrorsCarryStatusErrorAndReason) {
    const CannedCase cases[] = {
        {"bad request", couch_replies::BadRequest(), 400, "bad_request"},
        {"unauthorized", couch_replies::Unauthorized(), 401, "unauthorized"},
        {"forbidden", couch_replies::Forbidden("no entry"), 403, "forbidden"},
        {"not found", couch_replies::NotFound(), 404, "not_found"},
        {"conflict", couch_replies::Conflict(), 409, "conflict"},
        {"db exists", couch_replies::PreconditionFailed(), 412, "file_exists"},
        {"server error", couch_replies::ServerError(), 500, "unknown_error"},
    };
    ScriptedServer server;
    Client client;
    for (const auto& c : cases) {
        // One reply is queued for each request, so a failed case cannot shift the replies of the
        // later ones.
        server.Enqueue(c.reply);
        const auto result = client.Perform("GET", server.Url() + "/db");
        ASSERT_EQ(result.code, CURLE_OK) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
        const auto body = nlohmann::json::parse(result.body);
        EXPECT_EQ(body.at("error"), c.error) << c.name;
        EXPECT_TRUE(body.at("reason").is_string()) << c.name;
    }
    EXPECT_EQ(nlohmann::json::parse(couch_replies::Forbidden("no entry").body).at("reason"), "no entry");
}

TEST(ScriptedServerTest, QueuedRepliesComeFirstThenTheHandlerAnswersOnOneConnection) {
    ScriptedServer server;
    // Two replies for the first two requests; the third finds the queue empty and goes to the
    // handler.
    server.Enqueue({couch_replies::ServerError(), ScriptedReply::Json(200, {{"ok", true}})});
    server.SetHandler([](const mv::test::ScriptedRequest& request) {
        return ScriptedReply::Text(202, request.method + " " + request.target);
    });
    Client client;
    EXPECT_EQ(client.Perform("GET", server.Url() + "/a").status, 500);
    EXPECT_EQ(client.Perform("GET", server.Url() + "/a").body, R"({"ok":true})");
    const auto handled = client.Perform("DELETE", server.Url() + "/b?rev=1-x");
    EXPECT_EQ(handled.status, 202);
    // The handler echoes the target, which shows that the query reaches it unchanged.
    EXPECT_EQ(handled.body, "DELETE /b?rev=1-x");
    EXPECT_EQ(server.ConnectionCount(), 1u) << "keep-alive reuses the connection";
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST(ScriptedServerTest, RecordsMethodTargetHeadersAndBodyIncludingChunkedBodies) {
    ScriptedServer server;
    server.SetHandler([](const auto&) { return couch_replies::Created("d", "1-a"); });
    Client client;
    const std::string big(5000, 'x');
    client.Perform("POST", server.Url() + "/db/_bulk_docs?x=1", R"({"docs":[]})", {"Content-Type: application/json"});
    // Without the server's "100 Continue" curl would not send the body before its time-out.
    EXPECT_EQ(client.Perform("PUT", server.Url() + "/db/big", big, {"Expect: 100-continue"}, 5s).code, CURLE_OK);
    client.PutChunked(server.Url() + "/db/chunked", "a body sent in several chunks");

    // Waits until the three requests are recorded before the indexes below are used.
    ASSERT_TRUE(server.WaitForRequests(3));
    const auto requests = server.Requests();
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/db/_bulk_docs?x=1");
    EXPECT_EQ(requests[0].Path(), "/db/_bulk_docs");
    // Sent as "Content-Type" and looked up in lower case: header names are matched without regard
    // to case.
    EXPECT_EQ(requests[0].Header("content-type"), "application/json");
    EXPECT_EQ(requests[0].Json(), nlohmann::ordered_json::parse(R"({"docs":[]})"));
    EXPECT_EQ(requests[1].Header("Expect"), "100-continue");
    EXPECT_EQ(requests[1].body, big);
    EXPECT_EQ(requests[2].method, "PUT");
    // The recorded body is the joined text, without the chunk sizes that travelled between its
    // pieces.
    EXPECT_EQ(requests[2].body, "a body sent in several chunks");
    server.ClearRequests();
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST(ScriptedServerTest, BrokenConnectionsAndSlowRepliesReachTheClientAsTransportFailures) {
    ScriptedServer server;
    Client client;
    server.Enqueue(ScriptedReply::ResetConnection());
    // A reset can reach curl as a receive error or as an empty reply, so both are accepted. An
    // orderly close without a reply, tested next, gives just the second.
    EXPECT_THAT(client.Perform("GET", server.Url() + "/").code, ::testing::AnyOf(CURLE_RECV_ERROR, CURLE_GOT_NOTHING));
    server.Enqueue(ScriptedReply::CloseConnection());
    EXPECT_EQ(client.Perform("GET", server.Url() + "/").code, CURLE_GOT_NOTHING);
    server.Enqueue(couch_replies::Slow(3s));
    // The client gives up after 200 ms, well before the 3 seconds of the reply.
    EXPECT_EQ(client.Perform("GET", server.Url() + "/", {}, {}, 200ms).code, CURLE_OPERATION_TIMEDOUT);
    // The same kind of reply with a shorter delay succeeds, so it is the time-out and not the
    // reply that made the request before fail.
    server.Enqueue(couch_replies::Slow(100ms));
    const auto slowButInTime = client.Perform("GET", server.Url() + "/");
    EXPECT_EQ(slowButInTime.code, CURLE_OK);
    EXPECT_EQ(slowButInTime.body, R"({"ok":true})");
}

TEST(ScriptedServerTest, BodiesThatAreNotJsonOrNotUtf8ArriveByteForByte) {
    ScriptedServer server;
    Client client;
    server.Enqueue({couch_replies::NotJson(), couch_replies::NotUtf8()});
    const auto notJson = client.Perform("GET", server.Url() + "/");
    EXPECT_FALSE(nlohmann::json::accept(notJson.body));
    const auto notUtf8 = client.Perform("GET", server.Url() + "/");
    // Compares the raw bytes, so any re-encoding on the way would show.
    EXPECT_EQ(notUtf8.body, couch_replies::NotUtf8().body);
    EXPECT_FALSE(nlohmann::json::accept(notUtf8.body));
}

TEST(ScriptedServerTest, HeadGetsHeadersOnlyAndAFailingHandlerAnswers500) {
    ScriptedServer server;
    Client client;
    // The queued reply has a body that must not be sent for a HEAD request; stray bytes would be
    // read as the start of the next response on this connection.
    server.Enqueue(ScriptedReply::Json(200, {{"ok", true}}).WithHeader("ETag", "\"1-a\""));
    const auto head = client.Perform("HEAD", server.Url() + "/db/doc");
    EXPECT_EQ(head.status, 200);
    EXPECT_TRUE(head.body.empty());
    server.SetHandler([](const auto&) -> ScriptedReply { throw std::runtime_error("boom"); });
    EXPECT_EQ(client.Perform("GET", server.Url() + "/").status, 500);
    // The exception became an ordinary 500 response, and the connection served both requests.
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

TEST(ScriptedServerTest, ListensOnAGivenAddressAndPort) {
    const auto port = mv::test::FreePort("127.0.0.1");
    ScriptedServer server("127.0.0.1", port);
    EXPECT_EQ(server.Port(), port);
    EXPECT_EQ(server.Url(), "http://127.0.0.1:" + std::to_string(port));
    Client client;
    // With nothing queued and no handler set, the server answers 404.
    EXPECT_EQ(client.Perform("GET", server.Url() + "/").status, 404);
    // The first server still holds the port, so the second constructor must throw instead of
    // sharing it.
    EXPECT_THROW(ScriptedServer("127.0.0.1", port), std::system_error) << "the port is taken";
}

TEST(ScriptedServerTest, ShutsDownWhileAReplyIsStillWaiting) {
    auto server = std::make_unique<ScriptedServer>();
    server->Enqueue(couch_replies::Slow(30s));
    Client client;
    // The client leaves after 100 ms while the server still has about 30 seconds to wait with its
    // reply.
    EXPECT_EQ(client.Perform("GET", server->Url() + "/", {}, {}, 100ms).code, CURLE_OPERATION_TIMEDOUT);
    const auto start = std::chrono::steady_clock::now();
    server.reset();
    // Destroying the server has to break off that wait; sitting it out would exceed the limit of 5
    // seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
