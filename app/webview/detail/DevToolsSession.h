#pragma once

#include <functional>
#include <map>
#include <string>

#include "app/webview/detail/DevToolsConnection.h"

namespace mv::webview::detail {

/// One attached page target: adds its session id to every command and hands out its events.
/// Destroying it drops its pending commands without calling them.
class DevToolsSession {
public:
    using Listener = std::function<void(const Json& params)>;

    DevToolsSession(DevToolsConnection& connection, std::string sessionId, std::string targetId);
    ~DevToolsSession();
    DevToolsSession(const DevToolsSession&) = delete;
    DevToolsSession& operator=(const DevToolsSession&) = delete;

    void Send(const std::string& method, Json params = Json::object(), ReplyHandler onReply = {},
              std::chrono::milliseconds timeout = kDefaultCommandTimeout);
    /// One listener per event name; a later one replaces the earlier.
    void On(const std::string& method, Listener listener) { listeners_[method] = std::move(listener); }

    const std::string& SessionId() const { return sessionId_; }
    const std::string& TargetId() const { return targetId_; }
    DevToolsConnection& Connection() { return connection_; }

private:
    void Dispatch(const std::string& method, const Json& params);

    DevToolsConnection& connection_;
    std::string sessionId_;
    std::string targetId_;
    std::map<std::string, Listener> listeners_;
};

}  // namespace mv::webview::detail
