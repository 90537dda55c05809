#pragma once

#include <functional>
#include <string>

namespace mv::webview::detail {

/// Moves whole DevTools messages (JSON texts) to and from a browser.
class ITransport {
public:
    using MessageHandler = std::function<void(std::string message)>;
    using CloseHandler = std::function<void()>;

    virtual ~ITransport() = default;

    /// Starts delivering messages; `onClose` is called once when the browser side goes away.
    virtual void Start(MessageHandler onMessage, CloseHandler onClose) = 0;
    /// Queues one message; messages leave in the order given.
    virtual void Send(std::string message) = 0;
};

}  // namespace mv::webview::detail
