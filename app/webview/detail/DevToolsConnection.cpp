/*
 * Matches the browser's replies to numbered commands and hands its events to the handlers
 * registered for them. Send stores a pending entry under a new id and writes the message; the
 * entry leaves the map through a reply, a time-out, the removal of its session or the end of the
 * browser. Entries are taken out before their handler runs, so a handler may send again or destroy
 * the connection. A shared liveness flag tells callbacks and loops when that has happened.
 */
#include "app/webview/detail/DevToolsConnection.h"

#include <asio/post.hpp>
#include <cstdlib>
#include <iostream>

#include "app/webview/detail/JsonText.h"
#include "foundation/BoundedJson.h"

namespace mv::webview::detail {
namespace {

// A message "Not found" with the string data "x" becomes "Not found (x)"; data of another type is
// left out.
std::string ErrorText(const Json& error) {
    std::string text = error.value("message", std::string("unknown error"));
    if (auto data = error.find("data"); data != error.end() && data->is_string())
        text += " (" + data->get<std::string>() + ")";
    return text;
}

// With MV_DEVTOOLS_TRACE set, every message is written to stderr (shortened).
void Trace(const char* direction, const std::string& text) {
    // Read once, at the first message; later changes of the variable have no effect.
    static const bool enabled = std::getenv("MV_DEVTOOLS_TRACE") != nullptr;
    if (!enabled) return;
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    // The clock is cut to its last six digits of milliseconds: 1234567890 prints as 567890, and
    // the count starts over after 1000 seconds.
    std::cerr << "DevTools " << now % 1000000 << ' ' << direction << ' ' << text.substr(0, 300) << '\n';
}

}  // namespace

DevToolsConnection::DevToolsConnection(asio::io_context& io, std::unique_ptr<ITransport> transport)
    : io_(io), transport_(std::move(transport)) {
    std::weak_ptr<bool> alive = alive_;
    transport_->Start(
        [this, alive](std::string message) {
            if (!alive.expired()) Receive(message);
        },
        [this, alive] {
            if (!alive.expired()) BrowserGone();
        });
}

DevToolsConnection::~DevToolsConnection() {
    alive_.reset();
    // Destroys the waiting handlers without calling them, and their timers with them.
    pending_.clear();
}

void DevToolsConnection::Send(const std::string& method, Json params, ReplyHandler onReply,
                              const std::string& sessionId, std::chrono::milliseconds timeout) {
    if (closed_) {
        if (onReply) {
            // Posted, so the handler never runs inside Send, the same as with a real reply's
            // delay. It captures nothing of the connection and may outlive it.
            asio::post(io_, [onReply = std::move(onReply), method] {
                onReply(CommandReply{method, Json::object(), method + ": browser closed"});
            });
        }
        return;
    }
    const std::int64_t id = nextId_++;
    Json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) message["sessionId"] = sessionId;
    Pending pending{method, sessionId, std::move(onReply), nullptr};
    const bool wantsReply = static_cast<bool>(pending.onReply);
    // Stored before the text goes out, so the reply finds its entry, and before TimeOut, which
    // looks the id up with at(). A command without a handler is stored too, and has no timer to
    // remove it.
    pending_.emplace(id, std::move(pending));
    if (wantsReply) TimeOut(id, timeout);
    std::string text = JsonText(message);
    Trace(">>", text);
    transport_->Send(std::move(text));
}

void DevToolsConnection::TimeOut(std::int64_t id, std::chrono::milliseconds timeout) {
    auto& timer = pending_.at(id).timer;
    timer = std::make_unique<asio::steady_timer>(io_, timeout);
    std::weak_ptr<bool> alive = alive_;
    timer->async_wait([this, alive, id, timeout](asio::error_code ec) {
        // Erasing an entry destroys its timer, which cancels the wait and arrives here as an
        // error.
        if (ec || alive.expired()) return;
        auto found = pending_.find(id);
        // An expiry already queued when the reply came is not cancelled any more; the missing
        // entry then stops a second call.
        if (found == pending_.end()) return;
        Pending pending = std::move(found->second);
        // A reply that comes after this finds no entry and is dropped, so the handler runs once.
        pending_.erase(found);
        pending.onReply(CommandReply{pending.method, Json::object(),
                                     pending.method + ": timed out after " + std::to_string(timeout.count()) + " ms"});
    });
}

void DevToolsConnection::SetSessionEventHandler(const std::string& sessionId, EventHandler handler) {
    sessionEvents_[sessionId] = std::move(handler);
}

void DevToolsConnection::RemoveSession(const std::string& sessionId) {
    sessionEvents_.erase(sessionId);
    // Destroying the entries also cancels their timers; replies still under way are ignored by
    // DeliverReply.
    std::erase_if(pending_, [&](const auto& entry) { return entry.second.sessionId == sessionId; });
}

void DevToolsConnection::Receive(const std::string& text) {
    Trace("<<", text);
    Json message = TryParseBoundedJson<Json>(text);
    if (!message.is_object()) {
        std::cerr << "DevTools: unreadable message from the browser\n";
        return;
    }
    // An integer id marks a reply, even if a method is present; a message with neither is dropped
    // silently.
    if (auto id = message.find("id"); id != message.end() && id->is_number_integer())
        DeliverReply(id->get<std::int64_t>(), message);
    else if (message.contains("method")) DeliverEvent(message);
}

void DevToolsConnection::DeliverReply(std::int64_t id, const Json& message) {
    auto found = pending_.find(id);
    if (found == pending_.end()) return;
    Pending pending = std::move(found->second);
    pending_.erase(found);
    if (!pending.onReply) return;
    CommandReply reply{pending.method, Json::object(), {}};
    // An error takes precedence over a result. With neither, the reply counts as successful and
    // carries an empty object.
    if (auto error = message.find("error"); error != message.end())
        reply.error = pending.method + ": " + ErrorText(*error);
    else if (auto result = message.find("result"); result != message.end()) reply.result = *result;
    pending.onReply(reply);
}

void DevToolsConnection::DeliverEvent(const Json& message) {
    const std::string method = message.value("method", std::string());
    static const Json kNoParams = Json::object();
    auto paramsIt = message.find("params");
    const Json& params = paramsIt != message.end() ? *paramsIt : kNoParams;
    auto session = message.find("sessionId");
    if (session == message.end() || !session->is_string()) {
        // The first handler may destroy this connection, so the flag is checked before the
        // observer member is read.
        std::weak_ptr<bool> alive = alive_;
        if (browserEvents_) browserEvents_(method, params);
        if (!alive.expired() && browserEventObserver_) browserEventObserver_(method, params);
        return;
    }
    auto handler = sessionEvents_.find(session->get<std::string>());
    if (handler == sessionEvents_.end()) return;
    EventHandler copy = handler->second;  // the handler may remove its own session
    copy(method, params);
}

void DevToolsConnection::FailAll(const std::string& why) {
    // Moved to a local map, so handlers that change pending_ do not disturb the loop.
    auto pending = std::move(pending_);
    pending_.clear();
    std::weak_ptr<bool> alive = alive_;
    for (auto& [id, command] : pending) {
        // A handler destroyed the connection; the remaining commands are dropped without a call,
        // as in the destructor.
        if (alive.expired()) return;
        if (command.onReply) command.onReply(CommandReply{command.method, Json::object(), command.method + ": " + why});
    }
}

void DevToolsConnection::BrowserGone() {
    if (closed_) return;
    // Set before the handlers run: a command sent from one of them then fails through the posted
    // path in Send instead of waiting for a reply.
    closed_ = true;
    std::weak_ptr<bool> alive = alive_;
    FailAll("browser closed");
    if (!alive.expired() && onClose_) onClose_();
}

}  // namespace mv::webview::detail
