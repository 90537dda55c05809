#pragma once

// Reads and drives a page of a running browser through a DevTools session of its own,
// attached over the browser's pipe (no debugging port, so parallel tests do not clash).

#include "app/webview/detail/DevToolsConnection.h"
#include "app/webview/detail/DevToolsSession.h"
#include "tasks/MainLoop.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace mv::e2e {

class PageProbe {
public:
    using Json = nlohmann::ordered_json;

    /// Attaches to the first page whose address holds `addressPart`; waits up to `limit`
    /// for it to appear. Throws std::runtime_error when it does not.
    PageProbe(tasks::MainLoop& loop, webview::detail::DevToolsConnection& browser, const std::string& addressPart,
              std::chrono::milliseconds limit);
    ~PageProbe();
    PageProbe(const PageProbe&) = delete;
    PageProbe& operator=(const PageProbe&) = delete;

    /// The value of a script expression (promises awaited); throws with the page's error.
    Json Evaluate(const std::string& expression);
    /// Evaluates `expression` every 200 ms until it is true; false when `limit` passed first.
    bool WaitFor(const std::string& expression, std::chrono::milliseconds limit);
    /// Types `text` into the focused element as the keyboard does (input events included).
    void Type(const std::string& text);
    /// Presses and releases one key without modifiers, as the keyboard does: "Tab" or "Enter".
    void Press(const std::string& key);
    /// Shows the page as in a window of this size (for screenshots).
    void SetViewport(int width, int height);
    /// Writes a PNG of the page as shown; false when it could not.
    bool Screenshot(const std::string& path);

private:
    webview::detail::CommandReply Command(webview::detail::DevToolsConnection& connection, const std::string& method,
                                          Json params, const std::string& sessionId = {});

    tasks::MainLoop& loop_;
    webview::detail::DevToolsConnection& browser_;
    std::unique_ptr<webview::detail::DevToolsSession> session_;
};

}  // namespace mv::e2e
