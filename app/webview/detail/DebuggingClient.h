#pragma once

// One connection to the debugging endpoint: an HTTP request for the browser's version or its
// list of pages, or a WebSocket that speaks the DevTools protocol. A WebSocket client's
// commands travel over the program's own connection to the browser, with ids of their own per
// command; it gets the replies to its commands and the events of the sessions it attached (a
// page's WebSocket attaches to its page itself).

#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include <asio/io_context.hpp>
#include <asio/local/stream_protocol.hpp>
#include <asio/steady_timer.hpp>

#include "app/webview/detail/DevToolsConnection.h"
#include "app/webview/detail/WebSocketFrames.h"

namespace mv::webview::detail {

class DebuggingClient : public std::enable_shared_from_this<DebuggingClient> {
public:
    using Socket = asio::local::stream_protocol::socket;

    /// `closed` runs once when the connection has ended.
    DebuggingClient(Socket socket, DevToolsConnection& browser, std::function<void(DebuggingClient*)> closed);
    ~DebuggingClient();
    DebuggingClient(const DebuggingClient&) = delete;
    DebuggingClient& operator=(const DebuggingClient&) = delete;

    /// Reads the request; call once, right after construction.
    void Start();
    /// An event of the browser without a session: passed on to a WebSocket of the browser.
    void OnBrowserEvent(const std::string& method, const Json& params);
    /// Ends the connection (the endpoint closes).
    void Close();

private:
    enum class Kind { Request, BrowserSocket, PageSocket, Closed };

    void ReadRequest();
    void Route(const std::string& head);
    void AnswerJson(const Json& body);
    void AnswerStatus(const std::string& status);
    void Upgrade(const std::string& key, Kind kind);
    void AttachPage(const std::string& targetId, const std::string& key);
    void ReadFrames();
    void OnMessage(WebSocketReader::Message message);
    void Forward(const std::string& text);
    void Reply(const Json& message);
    void AdoptSession(const std::string& sessionId);
    void Write(std::string bytes);
    void WriteNext();
    void CloseAfterWriting();

    DevToolsConnection& browser_;
    Socket socket_;
    std::function<void(DebuggingClient*)> closed_;
    asio::steady_timer requestLimit_;
    Kind kind_ = Kind::Request;
    std::string request_;
    std::array<char, 16384> chunk_{};
    WebSocketReader frames_;
    std::string pageSession_;
    std::set<std::string> sessions_;
    std::deque<std::string> outgoing_;
    std::size_t outgoingBytes_ = 0;
    bool writing_ = false;
    bool closeWhenWritten_ = false;
};

}  // namespace mv::webview::detail
