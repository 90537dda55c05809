/*
 * Binds one session id to the shared connection: commands go out with that id, and events come
 * back through one handler that picks the listener by event name.
 */
#include "app/webview/detail/DevToolsSession.h"

namespace mv::webview::detail {

DevToolsSession::DevToolsSession(DevToolsConnection& connection, std::string sessionId, std::string targetId)
    : connection_(connection), sessionId_(std::move(sessionId)), targetId_(std::move(targetId)) {
    // The handler captures a plain pointer to this object, which is why the destructor has to
    // unregister it.
    connection_.SetSessionEventHandler(
        sessionId_, [this](const std::string& method, const Json& params) { Dispatch(method, params); });
}

DevToolsSession::~DevToolsSession() { connection_.RemoveSession(sessionId_); }

void DevToolsSession::Send(const std::string& method, Json params, ReplyHandler onReply,
                           std::chrono::milliseconds timeout) {
    connection_.Send(method, std::move(params), std::move(onReply), sessionId_, timeout);
}

void DevToolsSession::Dispatch(const std::string& method, const Json& params) {
    auto found = listeners_.find(method);
    // Events that nobody listens to are dropped.
    if (found == listeners_.end()) return;
    Listener copy = found->second;  // a listener may replace itself
    copy(params);
}

}  // namespace mv::webview::detail
