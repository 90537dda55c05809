/*
 * Drives a page of the running browser over DevTools, sending commands and turning their
 * asynchronous replies into plain return values. The constructor finds the page by part of its
 * address and attaches a session, and the page methods then send their commands with that
 * session's id. All of them go through Command, which runs the main loop until the reply is there,
 * so a program sharing that loop keeps working while a test waits.
 */
#include "tests/e2e/PageProbe.h"

#include "foundation/Base64.h"

#include <fstream>
#include <optional>
#include <stdexcept>

namespace mv::e2e {

using webview::detail::CommandReply;
using webview::detail::DevToolsConnection;

namespace {
constexpr std::chrono::milliseconds kCommandLimit{30000};
}

CommandReply PageProbe::Command(DevToolsConnection& connection, const std::string& method, Json params,
                                const std::string& sessionId) {
    std::optional<CommandReply> reply;
    // The loop below waits 5 seconds longer than the limit given to Send, 35 in all, so that limit
    // runs out first.
    connection.Send(
        method, std::move(params), [&reply](const CommandReply& r) { reply = r; }, sessionId, kCommandLimit);
    if (!loop_.RunUntil([&] { return reply.has_value(); }, kCommandLimit + std::chrono::seconds(5)))
        throw std::runtime_error(method + ": no answer");
    return *reply;
}

PageProbe::PageProbe(tasks::MainLoop& loop, DevToolsConnection& browser, const std::string& addressPart,
                     std::chrono::milliseconds limit)
    : loop_(loop), browser_(browser) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string targetId;
    while (targetId.empty()) {
        const CommandReply targets = Command(browser_, "Target.getTargets", Json::object());
        for (const auto& info : targets.result.value("targetInfos", Json::array())) {
            if (info.value("type", "") == "page" && info.value("url", "").find(addressPart) != std::string::npos)
                targetId = info.value("targetId", "");
        }
        if (!targetId.empty()) break;
        // Checked after the search, so even a limit of zero gets one look at the pages.
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("no page at " + addressPart);
        loop_.RunFor(std::chrono::milliseconds(200));
    }
    // With flatten, the session's messages travel over the same connection and are told apart by
    // their session id.
    const CommandReply attached =
        Command(browser_, "Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}});
    if (!attached.Ok()) throw std::runtime_error(attached.error);
    session_ =
        std::make_unique<webview::detail::DevToolsSession>(browser_, attached.result.value("sessionId", ""), targetId);
}

PageProbe::~PageProbe() {
    if (!session_ || browser_.Closed()) return;
    // The id is copied because the session object goes before the detach is sent. No reply is
    // awaited, so the destructor never runs the loop.
    const std::string sessionId = session_->SessionId();
    session_.reset();
    browser_.Send("Target.detachFromTarget", {{"sessionId", sessionId}}, {});
}

// Returns the value as JSON, waiting for a promise if the expression gives one. An undefined
// result becomes null; an exception in the page is thrown here with its details.
PageProbe::Json PageProbe::Evaluate(const std::string& expression) {
    const CommandReply reply =
        Command(browser_, "Runtime.evaluate",
                {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}, session_->SessionId());
    if (!reply.Ok()) throw std::runtime_error(reply.error);
    if (reply.result.contains("exceptionDetails"))
        throw std::runtime_error("page: " + reply.result["exceptionDetails"].dump());
    return reply.result.value("result", Json::object()).value("value", Json());
}

bool PageProbe::WaitFor(const std::string& expression, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        // Boolean() lets an expression yield an element or null instead of true or false, as with
        // a bare querySelector.
        if (Evaluate("Boolean(" + expression + ")") == true) return true;
        loop_.RunFor(std::chrono::milliseconds(200));
    }
    return false;
}

void PageProbe::Type(const std::string& text) {
    // Inserts the text in one go at the focus, without key events for the single characters.
    const CommandReply reply = Command(browser_, "Input.insertText", {{"text", text}}, session_->SessionId());
    if (!reply.Ok()) throw std::runtime_error(reply.error);
}

void PageProbe::Press(const std::string& key) {
    // Keys other than Tab and Enter are sent with code 0.
    const int keyCode = key == "Tab" ? 9 : key == "Enter" ? 13 : 0;
    for (const char* type : {"rawKeyDown", "keyUp"}) {
        const CommandReply reply = Command(
            browser_, "Input.dispatchKeyEvent",
            {{"type", type}, {"key", key}, {"code", key}, {"windowsVirtualKeyCode", keyCode}}, session_->SessionId());
        if (!reply.Ok()) throw std::runtime_error(reply.error);
    }
}

void PageProbe::SetViewport(int width, int height) {
    // A scale factor of 1 keeps one CSS pixel equal to one pixel of the screenshot.
    const CommandReply reply = Command(
        browser_, "Emulation.setDeviceMetricsOverride",
        {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, session_->SessionId());
    if (!reply.Ok()) throw std::runtime_error(reply.error);
}

bool PageProbe::Screenshot(const std::string& path) {
    const CommandReply reply = Command(browser_, "Page.captureScreenshot", {{"format", "png"}}, session_->SessionId());
    // A refused command, unreadable data or a failed write gives false; only a missing answer
    // throws, from Command.
    if (!reply.Ok()) return false;
    const auto png = mv::Base64Decode(reply.result.value("data", ""));
    if (!png) return false;
    std::ofstream file(path, std::ios::binary);
    file << *png;
    return static_cast<bool>(file);
}

}  // namespace mv::e2e
