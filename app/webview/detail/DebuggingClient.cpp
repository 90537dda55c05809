/*
 * Serves one client of the debugging endpoint: it answers GET requests about the browser in JSON,
 * or becomes a WebSocket that shares the program's browser connection. Start reads a request head,
 * Route picks the answer or the upgrade, and after Upgrade the client's messages go through
 * OnMessage to Forward while replies and events come back through Reply. kind_ tells the stage and
 * ends at Closed, after which the handlers stop early; sessions_ holds the browser sessions made
 * for this client, which Close detaches. All output passes through one queue, written one piece at
 * a time.
 */
#include "app/webview/detail/DebuggingClient.h"

#include <algorithm>
#include <cctype>
#include <iostream>

#include <asio/write.hpp>

#include "app/webview/detail/JsonText.h"
#include "foundation/BoundedJson.h"

namespace mv::webview::detail {
namespace {

// Tested only while the blank line that ends the head is still to come.
constexpr std::size_t kMaxRequestHead = 16 * 1024;
// Covers the whole head, not each read, so a client that sends it byte by byte is cut off too.
constexpr std::chrono::seconds kRequestTimeLimit{10};
// The largest message either way: a page's screenshot or PDF fits with room to spare.
constexpr std::size_t kMaxMessage = 256 * 1024 * 1024;
// A client that reads nothing while events pile up is let go.
constexpr std::size_t kMaxUnsent = 512 * 1024 * 1024;
// A command of a client may run long (a script that awaits a promise, a large print).
constexpr std::chrono::minutes kClientCommandTimeout{10};
// Both codes come from JSON-RPC 2.0: -32600 is an invalid request, and -32000 lies in the range
// left to servers.
constexpr int kInvalidRequest = -32600;
constexpr int kServerError = -32000;
constexpr std::string_view kBrowserPath = "/devtools/browser";
constexpr std::string_view kPagePath = "/devtools/page/";

std::string Lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return std::string(text);
}

// A request head: its method, its path without a query, and the headers it was asked for.
struct RequestHead {
    std::string method;
    std::string path;
    std::string upgrade;
    std::string key;
};

// Expects a head that still has the line end of its last header. A first line without two spaces
// gives an empty request, whose empty method Route answers with 405. "GET /json?x=1 HTTP/1.1" has
// its spaces at 3 and 13, so the method is "GET" and the path, cut at the question mark, "/json".
// Lines without a colon are passed over, and a repeated header keeps its last value.
RequestHead ReadHead(const std::string& head) {
    RequestHead request;
    std::size_t lineEnd = head.find("\r\n");
    const std::string firstLine = head.substr(0, lineEnd);
    const std::size_t space = firstLine.find(' ');
    const std::size_t secondSpace = firstLine.find(' ', space == std::string::npos ? space : space + 1);
    if (space == std::string::npos || secondSpace == std::string::npos) return request;
    request.method = firstLine.substr(0, space);
    request.path = firstLine.substr(space + 1, secondSpace - space - 1);
    request.path = request.path.substr(0, request.path.find('?'));
    while (lineEnd != std::string::npos && lineEnd + 2 < head.size()) {
        const std::size_t start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        const std::string_view line = std::string_view(head).substr(start, lineEnd - start);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string name = Lower(Trimmed(line.substr(0, colon)));
        if (name == "upgrade") request.upgrade = Lower(Trimmed(line.substr(colon + 1)));
        else if (name == "sec-websocket-key") request.key = Trimmed(line.substr(colon + 1));
    }
    return request;
}

std::string SocketAddress(std::string_view path) { return "ws://localhost" + std::string(path); }

// The address ends in the target's id, which Route cuts out again: "/devtools/page/AB" leads to
// AttachPage with "AB".
Json PageEntry(const Json& target) {
    const std::string id = target.value("targetId", std::string());
    return Json{{"description", ""},
                {"id", id},
                {"title", target.value("title", std::string())},
                {"type", target.value("type", std::string())},
                {"url", target.value("url", std::string())},
                {"webSocketDebuggerUrl", SocketAddress(std::string(kPagePath) + id)}};
}

Json ErrorReply(const Json& id, int code, const std::string& message) {
    return Json{{"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

}  // namespace

DebuggingClient::DebuggingClient(Socket socket, DevToolsConnection& browser,
                                 std::function<void(DebuggingClient*)> closed)
    : browser_(browser),
      socket_(std::move(socket)),
      closed_(std::move(closed)),
      requestLimit_(socket_.get_executor()),
      frames_(kMaxMessage) {}

DebuggingClient::~DebuggingClient() = default;

// A shared_ptr must own the client before this call, as the read takes shared_from_this. The timer
// holds the client only weakly, so it does not keep a finished one alive for the rest of the ten
// seconds.
void DebuggingClient::Start() {
    requestLimit_.expires_after(kRequestTimeLimit);
    requestLimit_.async_wait([weak = weak_from_this()](asio::error_code ec) {
        auto self = weak.lock();
        if (!ec && self && self->kind_ == Kind::Request) self->Close();
    });
    ReadRequest();
}

void DebuggingClient::ReadRequest() {
    socket_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](asio::error_code ec, std::size_t n) {
        if (self->kind_ != Kind::Request) return;
        if (ec) return self->Close();
        self->request_.append(self->chunk_.data(), n);
        const std::size_t end = self->request_.find("\r\n\r\n");
        if (end == std::string::npos) {
            if (self->request_.size() > kMaxRequestHead) return self->Close();
            return self->ReadRequest();
        }
        // The +2 keeps the last header's line end, which ReadHead expects; bytes after the blank
        // line stay in request_ for Upgrade.
        self->Route(self->request_.substr(0, end + 2));
    });
}

void DebuggingClient::Route(const std::string& head) {
    const RequestHead request = ReadHead(head);
    requestLimit_.cancel();
    if (request.method != "GET") return AnswerStatus("405 Method Not Allowed");
    // Tells a plain GET from an upgrade: the JSON paths take only the former, the /devtools paths
    // only the latter, and every other pairing ends in 404.
    const bool upgrade = request.upgrade == "websocket" && !request.key.empty();
    // The reply handlers hold the client weakly: a pending command does not keep it alive, and one
    // closed meanwhile is skipped.
    auto weak = weak_from_this();
    if (request.path == "/json/version" && !upgrade) {
        return browser_.Send("Browser.getVersion", Json::object(), [weak](const CommandReply& reply) {
            auto self = weak.lock();
            if (!self || self->kind_ == Kind::Closed) return;
            if (!reply.Ok()) return self->AnswerStatus("502 Bad Gateway");
            self->AnswerJson(Json{{"Browser", reply.result.value("product", "")},
                                  {"Protocol-Version", reply.result.value("protocolVersion", "")},
                                  {"User-Agent", reply.result.value("userAgent", "")},
                                  {"V8-Version", reply.result.value("jsVersion", "")},
                                  {"WebKit-Version", reply.result.value("revision", "")},
                                  {"webSocketDebuggerUrl", SocketAddress(kBrowserPath)}});
        });
    }
    if ((request.path == "/json" || request.path == "/json/list") && !upgrade) {
        return browser_.Send("Target.getTargets", Json::object(), [weak](const CommandReply& reply) {
            auto self = weak.lock();
            if (!self || self->kind_ == Kind::Closed) return;
            if (!reply.Ok()) return self->AnswerStatus("502 Bad Gateway");
            Json pages = Json::array();
            for (const Json& target : reply.result.value("targetInfos", Json::array()))
                if (target.is_object() && target.value("type", "") != "browser") pages.push_back(PageEntry(target));
            self->AnswerJson(pages);
        });
    }
    if (upgrade && (request.path == kBrowserPath || request.path.starts_with(std::string(kBrowserPath) + "/")))
        return Upgrade(request.key, Kind::BrowserSocket);
    if (upgrade && request.path.starts_with(kPagePath) && request.path.size() > kPagePath.size())
        return AttachPage(request.path.substr(kPagePath.size()), request.key);
    AnswerStatus("404 Not Found");
}

void DebuggingClient::AnswerJson(const Json& body) {
    const std::string text = JsonText(body);
    Write("HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=UTF-8\r\nContent-Length: " +
          std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text);
    CloseAfterWriting();
}

void DebuggingClient::AnswerStatus(const std::string& status) {
    Write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    CloseAfterWriting();
}

// A page's WebSocket speaks to one session of that page, made for it here.
void DebuggingClient::AttachPage(const std::string& targetId, const std::string& key) {
    browser_.Send("Target.attachToTarget", Json{{"targetId", targetId}, {"flatten", true}},
                  [weak = weak_from_this(), key](const CommandReply& reply) {
                      auto self = weak.lock();
                      if (!self || self->kind_ == Kind::Closed) return;
                      const std::string session = reply.result.value("sessionId", "");
                      if (!reply.Ok() || session.empty()) return self->AnswerStatus("404 Not Found");
                      self->pageSession_ = session;
                      // Adopted before the upgrade, so that its events have a handler and Close
                      // detaches the session even if the first frames end the connection.
                      self->AdoptSession(session);
                      self->Upgrade(key, Kind::PageSocket);
                  });
}

void DebuggingClient::Upgrade(const std::string& key, Kind kind) {
    // Set before the early frames are read, because Forward and the event handlers choose by
    // kind_.
    kind_ = kind;
    Write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
          WebSocketAcceptKey(key) + "\r\n\r\n");
    // Bytes that came with the request belong to the first frames.
    const std::size_t headEnd = request_.find("\r\n\r\n") + 4;
    frames_.Feed(std::string_view(request_).substr(headEnd));
    request_.clear();
    while (auto message = frames_.Next()) OnMessage(std::move(*message));
    if (frames_.Failed()) return Close();
    ReadFrames();
}

void DebuggingClient::ReadFrames() {
    if (kind_ == Kind::Closed) return;
    socket_.async_read_some(asio::buffer(chunk_), [self = shared_from_this()](asio::error_code ec, std::size_t n) {
        if (self->kind_ == Kind::Closed) return;
        if (ec) return self->Close();
        self->frames_.Feed(std::string_view(self->chunk_.data(), n));
        while (auto message = self->frames_.Next()) {
            self->OnMessage(std::move(*message));
            // A message can close the client, for instance when its answer overfills the queue;
            // the remaining frames are then dropped.
            if (self->kind_ == Kind::Closed) return;
        }
        if (self->frames_.Failed()) return self->Close();
        self->ReadFrames();
    });
}

void DebuggingClient::OnMessage(WebSocketReader::Message message) {
    switch (message.opcode) {
    case kWsText:
    case kWsBinary:
        return Forward(message.payload);
    case kWsPing:
        return Write(WebSocketFrame(kWsPong, message.payload));
    case kWsClose:
        // The first two bytes of a close payload are its status code, which is sent back; an empty
        // payload gives an empty one.
        Write(WebSocketFrame(kWsClose, message.payload.substr(0, 2)));
        return CloseAfterWriting();
    default:
        return;
    }
}

// The client's command goes to the browser under a number of the program's connection; its
// reply comes back under the client's own id.
void DebuggingClient::Forward(const std::string& text) {
    const Json command = TryParseBoundedJson<Json>(text);
    // Anything but an object leaves the id null, which ends the check below before the method is
    // looked up.
    const Json id = command.is_object() ? command.value("id", Json()) : Json();
    if (!id.is_number_integer() || !command.value("method", Json()).is_string())
        return Reply(ErrorReply(id, kInvalidRequest, "a command needs an integer id and a method"));
    // A page socket speaks to its own session, whatever sessionId the command carries. On the
    // browser socket a command with id 7 and sessionId "S" goes to S, and the answer carries 7 and
    // "S" again; without a sessionId it goes out with an empty session, since pageSession_ is set
    // only for page sockets.
    std::string session = pageSession_;
    const bool named = kind_ == Kind::BrowserSocket && command.contains("sessionId");
    if (named) {
        session = command["sessionId"].is_string() ? command["sessionId"].get<std::string>() : std::string();
        // Only sessions adopted by this client are accepted, so it cannot name those of another
        // client or of the program.
        if (!sessions_.contains(session))
            return Reply(ErrorReply(id, kServerError, "Session with given id not found."));
    }
    const Json params = command.value("params", Json::object());
    browser_.Send(
        command["method"].get<std::string>(), params.is_object() ? params : Json::object(),
        [weak = weak_from_this(), id, named, session](const CommandReply& reply) {
            auto self = weak.lock();
            if (!self || self->kind_ == Kind::Closed) return;
            Json answer =
                reply.Ok() ? Json{{"id", id}, {"result", reply.result}} : ErrorReply(id, kServerError, reply.error);
            if (named) answer["sessionId"] = session;
            // A result with a sessionId, such as that of Target.attachToTarget, stands for a new
            // session. It is adopted before the reply goes out, so the client's next command can
            // already name it.
            if (const auto made = reply.result.find("sessionId"); made != reply.result.end() && made->is_string())
                self->AdoptSession(made->get<std::string>());
            self->Reply(answer);
        },
        session, kClientCommandTimeout);
}

// The events of a session that this client made come to it alone.
void DebuggingClient::AdoptSession(const std::string& sessionId) {
    sessions_.insert(sessionId);
    browser_.SetSessionEventHandler(
        sessionId, [weak = weak_from_this(), sessionId](const std::string& method, const Json& params) {
            auto self = weak.lock();
            if (!self || self->kind_ == Kind::Closed) return;
            Json event{{"method", method}, {"params", params}};
            // A browser client needs the id to tell its sessions apart; a page client has one
            // session and gets its events without it.
            if (self->kind_ == Kind::BrowserSocket) event["sessionId"] = sessionId;
            self->Reply(event);
            // The browser has ended this session, so Close must not detach it again.
            if (method == "Inspector.detached") self->sessions_.erase(sessionId);
        });
}

void DebuggingClient::OnBrowserEvent(const std::string& method, const Json& params) {
    if (kind_ == Kind::BrowserSocket) Reply(Json{{"method", method}, {"params", params}});
}

void DebuggingClient::Reply(const Json& message) { Write(WebSocketFrame(kWsText, JsonText(message))); }

void DebuggingClient::Write(std::string bytes) {
    if (kind_ == Kind::Closed) return;
    // The count covers the queued pieces and the one being written, which is taken off only once
    // it is sent whole.
    outgoingBytes_ += bytes.size();
    if (outgoingBytes_ > kMaxUnsent) {
        std::cerr << "DevTools endpoint: a client that reads nothing was let go\n";
        return Close();
    }
    outgoing_.push_back(std::move(bytes));
    WriteNext();
}

void DebuggingClient::WriteNext() {
    // One write at a time: async_write may send in several steps, and a second one would mix its
    // bytes into the first.
    if (writing_ || kind_ == Kind::Closed) return;
    if (outgoing_.empty()) {
        if (closeWhenWritten_) Close();
        return;
    }
    writing_ = true;
    // The buffer only points at the front string, so that string stays in the queue until the
    // handler runs.
    asio::async_write(socket_, asio::buffer(outgoing_.front()),
                      [self = shared_from_this()](asio::error_code ec, std::size_t) {
                          self->writing_ = false;
                          if (self->kind_ == Kind::Closed) return;
                          if (ec) return self->Close();
                          self->outgoingBytes_ -= self->outgoing_.front().size();
                          self->outgoing_.pop_front();
                          self->WriteNext();
                      });
}

// Closes at once when nothing is queued; otherwise the write handler calls WriteNext again, which
// closes after the last piece.
void DebuggingClient::CloseAfterWriting() {
    closeWhenWritten_ = true;
    WriteNext();
}

void DebuggingClient::Close() {
    if (kind_ == Kind::Closed) return;
    // Set first, so that the handlers of cancelled operations and a second call of Close find the
    // client closed.
    kind_ = Kind::Closed;
    // Keeps the object alive to the end of this function, even if the `closed` callback drops the
    // owner's reference.
    auto keep = shared_from_this();
    requestLimit_.cancel();
    asio::error_code ignored;
    socket_.shutdown(Socket::shutdown_both, ignored);
    socket_.close(ignored);
    for (const std::string& session : sessions_) {
        // The event handler goes before the detach command, so events caused by detaching no
        // longer come here.
        browser_.RemoveSession(session);
        browser_.Send("Target.detachFromTarget", Json{{"sessionId", session}}, {});
    }
    sessions_.clear();
    if (auto closed = std::exchange(closed_, nullptr)) closed(this);
}

}  // namespace mv::webview::detail
