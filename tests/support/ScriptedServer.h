#pragma once

// An in-process HTTP/1.1 server with scripted replies, for the failure paths a real CouchDB
// cannot show: error statuses, bodies that are not JSON or not UTF-8, slow replies, connections
// reset or closed without an answer. It records every request for assertions. Keep-alive works.
//
//   mv::test::ScriptedServer server;                      // 127.0.0.1, a free port
//   server.Enqueue(couch_replies::ServerError());         // first request: 500
//   server.Enqueue(ScriptedReply::Json(200, {{"ok", true}}));  // second: 200
//   ... client talks to server.Url() ...
//   EXPECT_EQ(server.Requests().at(1).method, "GET");

#include "tests/support/HttpTypes.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv::test {

/// A request as the server received it (a chunked body arrives de-chunked).
struct ScriptedRequest {
    std::string method;
    std::string target;  ///< as sent: path and query, e.g. "/db/_all_docs?limit=1"
    HeaderList headers;
    std::string body;
    std::size_t connection = 0;  ///< number of the connection it came on (1, 2, ...)

    /// Header value (case-insensitive name), "" when absent.
    std::string Header(std::string_view name) const { return FindHeader(headers, name); }
    /// The target without its query.
    std::string Path() const;
    /// The body parsed as JSON; throws when it is not JSON.
    nlohmann::ordered_json Json() const;
    /// The request line and every header field, as a server that echoes the request writes them.
    std::string Echo() const;
};

/// What the server does with one request.
struct ScriptedReply {
    enum class Action {
        Answer,             ///< send status, headers and body
        Reset,              ///< reset the connection (RST) instead of answering
        CloseWithoutAnswer  ///< close the connection cleanly without a byte of answer
    };

    int status = 200;
    HeaderList headers;  ///< Content-Length is added when absent
    std::string body;
    std::chrono::milliseconds delay{0};  ///< wait this long before acting
    Action action = Action::Answer;
    bool closeAfter = false;  ///< close the connection after answering

    /// A body sent in chunks after the head (which says "Transfer-Encoding: chunked"): `piece`
    /// `pieces` times, `pace` apart, then `body`; pieces 0 sends without end, until the client
    /// goes away.
    struct Stream {
        std::string piece;
        std::size_t pieces = 0;
        std::chrono::milliseconds pace{0};
    };
    std::optional<Stream> stream;

    /// When set, the reply is made by this function on a thread of its own (it may wait for a
    /// state or ask another server) while the server goes on with its other connections; what
    /// it answers is then sent in place of this reply. The server's end waits for it.
    std::function<ScriptedReply()> made;

    /// A reply with a JSON body and Content-Type application/json.
    static ScriptedReply Json(int status, const nlohmann::ordered_json& body);
    /// A reply with a body of the given type.
    static ScriptedReply Text(int status, std::string body, std::string contentType = "text/plain");
    static ScriptedReply ResetConnection();
    static ScriptedReply CloseConnection();
    /// A streamed JSON reply (see Stream); the connection closes after it.
    static ScriptedReply Streamed(int status, std::string piece, std::size_t pieces,
                                  std::chrono::milliseconds pace = std::chrono::milliseconds(0));
    /// A reply that `make` makes later (see `made`).
    static ScriptedReply MadeLater(std::function<ScriptedReply()> make);

    /// Builder helpers: `Json(200, x).After(2s).WithHeader("ETag", "\"1-a\"")`.
    ScriptedReply& After(std::chrono::milliseconds wait) {
        delay = wait;
        return *this;
    }
    ScriptedReply& WithHeader(std::string name, std::string value);
};

/// CouchDB's answers as it gives them: JSON bodies {"error": ..., "reason": ...}.
namespace couch_replies {
ScriptedReply Error(int status, std::string error, std::string reason);
ScriptedReply BadRequest(std::string reason = "invalid UTF-8 JSON");                     // 400 bad_request
ScriptedReply Unauthorized(std::string reason = "Name or password is incorrect.");       // 401 unauthorized
ScriptedReply Forbidden(std::string reason = "You are not allowed to access this db.");  // 403 forbidden
ScriptedReply NotFound(std::string reason = "missing");                                  // 404 not_found
ScriptedReply Conflict(std::string reason = "Document update conflict.");                // 409 conflict
ScriptedReply PreconditionFailed(
    std::string reason = "The database could not be created, the file already exists.");  // 412 file_exists
ScriptedReply ServerError(std::string reason = "internal server error");                  // 500 unknown_error
/// 200 with a body that is not JSON.
ScriptedReply NotJson();
/// 200 with a JSON content type and a body that is not valid UTF-8.
ScriptedReply NotUtf8();
/// `reply` sent only after `wait` (longer than the client's read time-out in tests).
ScriptedReply Slow(std::chrono::milliseconds wait, ScriptedReply reply = ScriptedReply::Json(200, {{"ok", true}}));
/// {"ok": true, "id": id, "rev": rev} with status 201.
ScriptedReply Created(std::string id, std::string rev);
}  // namespace couch_replies

/// The server runs on its own thread; all members are thread-safe. Move-only is not offered:
/// keep it where it lives (a member, a local, a unique_ptr).
class ScriptedServer {
public:
    using Handler = std::function<ScriptedReply(const ScriptedRequest&)>;

    /// Listens on 127.0.0.1 at a free port.
    ScriptedServer();
    /// Listens on `host`:`port` (port 0 = a free one); throws std::system_error when the bind fails.
    ScriptedServer(const std::string& host, std::uint16_t port);
    /// A server on port 5984 (where press workstations listen) at a fresh random 127.a.b.c;
    /// retries other addresses when the bind fails.
    static std::unique_ptr<ScriptedServer> AtPort5984();
    /// Closes all connections and joins the thread.
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    /// "http://HOST:PORT", no trailing slash.
    std::string Url() const;
    const std::string& Host() const;
    std::uint16_t Port() const;

    /// Queued replies answer requests in order, before the handler is asked.
    void Enqueue(ScriptedReply reply);
    void Enqueue(std::vector<ScriptedReply> replies);
    /// Answers requests when the queue is empty. Default: couch_replies::NotFound().
    /// Called on the server's thread.
    void SetHandler(Handler handler);

    /// Every request received so far, in order.
    std::vector<ScriptedRequest> Requests() const;
    std::size_t RequestCount() const;
    /// Waits until at least `count` requests have arrived; false on time-out.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void ClearRequests();
    /// Connections accepted so far (shows whether the client reuses connections).
    std::size_t ConnectionCount() const;
    /// Body bytes written by streamed replies so far.
    std::size_t StreamedBytes() const;
    /// Waits until `count` streamed replies have ended (sent whole, or the client went away);
    /// false on time-out.
    bool WaitForStreamsEnded(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(30)) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace mv::test
