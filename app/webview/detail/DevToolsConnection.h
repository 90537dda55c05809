#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include "app/webview/detail/Transport.h"

namespace mv::webview::detail {

using Json = nlohmann::ordered_json;

/// The answer to one command: its result, or an error text that begins with the command's
/// name ("Page.printToPDF: ...").
struct CommandReply {
    std::string method;
    Json result = Json::object();
    std::string error;
    bool Ok() const { return error.empty(); }
};

using ReplyHandler = std::function<void(const CommandReply&)>;
using EventHandler = std::function<void(const std::string& method, const Json& params)>;

inline constexpr std::chrono::milliseconds kDefaultCommandTimeout{30000};

/// Numbers commands, keeps their pending answers (each with a time-out), routes replies
/// and events. When the browser goes away every pending command fails at once.
class DevToolsConnection {
public:
    DevToolsConnection(asio::io_context& io, std::unique_ptr<ITransport> transport);
    ~DevToolsConnection();
    DevToolsConnection(const DevToolsConnection&) = delete;
    DevToolsConnection& operator=(const DevToolsConnection&) = delete;

    /// Sends a command, to the browser or (with a session id) to one attached target.
    /// `onReply` may be empty: the reply is then dropped and no time-out runs.
    void Send(const std::string& method, Json params, ReplyHandler onReply, const std::string& sessionId = {},
              std::chrono::milliseconds timeout = kDefaultCommandTimeout);

    /// Events without a session id.
    void SetBrowserEventHandler(EventHandler handler) { browserEvents_ = std::move(handler); }
    /// A second receiver of the events without a session id (the debugging endpoint).
    void SetBrowserEventObserver(EventHandler observer) { browserEventObserver_ = std::move(observer); }
    /// Events of one session; `RemoveSession` drops the handler and the session's pending
    /// commands without calling them.
    void SetSessionEventHandler(const std::string& sessionId, EventHandler handler);
    void RemoveSession(const std::string& sessionId);
    /// Called once when the browser goes away, after the pending commands have failed.
    void SetCloseHandler(std::function<void()> handler) { onClose_ = std::move(handler); }

    bool Closed() const { return closed_; }
    std::size_t PendingCount() const { return pending_.size(); }

private:
    struct Pending {
        std::string method;
        std::string sessionId;
        ReplyHandler onReply;
        std::unique_ptr<asio::steady_timer> timer;
    };

    void Receive(const std::string& text);
    void DeliverReply(std::int64_t id, const Json& message);
    void DeliverEvent(const Json& message);
    void TimeOut(std::int64_t id, std::chrono::milliseconds timeout);
    void FailAll(const std::string& why);
    void BrowserGone();

    asio::io_context& io_;
    std::unique_ptr<ITransport> transport_;
    std::int64_t nextId_ = 1;
    std::map<std::int64_t, Pending> pending_;
    std::map<std::string, EventHandler> sessionEvents_;
    EventHandler browserEvents_;
    EventHandler browserEventObserver_;
    std::function<void()> onClose_;
    bool closed_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mv::webview::detail
