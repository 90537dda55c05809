#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include "app/webview/detail/BrowserSwitches.h"
#include "app/webview/detail/ChildProcess.h"
#include "app/webview/detail/DevToolsConnection.h"
#include "app/webview/detail/DevToolsSession.h"

namespace mv::webview::detail {

enum class BrowserState { Starting, Ready, Failed };

/// One browser process over its debugging pipe. It is ready once it has answered, reports
/// its targets and its first pages have loaded; it closes at once every page that it did not
/// open itself, whatever opened it (a page's script or link, a dropped link, the browser).
class ChromiumBrowser {
public:
    using PageHandler = std::function<void(std::unique_ptr<DevToolsSession> session, const std::string& error)>;

    /// Starts the process; a failure to start leaves the browser Failed with the reason.
    ChromiumBrowser(asio::io_context& io, BrowserLaunch launch);
    /// Runs over a given transport (tests); no process is owned.
    ChromiumBrowser(asio::io_context& io, std::unique_ptr<ITransport> transport, bool headless);
    ~ChromiumBrowser();
    ChromiumBrowser(const ChromiumBrowser&) = delete;
    ChromiumBrowser& operator=(const ChromiumBrowser&) = delete;

    BrowserState State() const { return state_; }
    const std::string& ErrorMessage() const { return error_; }
    bool Headless() const { return headless_; }
    DevToolsConnection& Connection() { return *connection_; }
    /// The browser process; -1 over a given transport.
    pid_t ProcessId() const { return process_.Pid(); }

    /// Gives a page target attached with a session: the page the browser opened with
    /// when nobody has it yet, else a new one.
    void OpenPage(PageHandler onPage);
    /// Closes a page given out by OpenPage.
    void ClosePage(const std::string& targetId);
    /// `onGone` runs once when the page goes away without ClosePage: its window was closed
    /// (by the user, the window manager) or the browser ended.
    void WatchPage(const std::string& targetId, std::function<void()> onGone);

private:
    void Connect(std::unique_ptr<ITransport> transport);
    void TakeInitialPages(const CommandReply& reply);
    void Fail(const std::string& why);
    void OnBrowserEvent(const std::string& method, const Json& params);
    void Attach(const std::string& targetId, PageHandler onPage);
    void SettlePage(const Json& targetInfo);
    void OnPageCreated(const Json& targetInfo);
    void CloseStranger(const std::string& targetId, const std::string& url);
    void CloseStrangersOnceCreationsAnswered();
    void BecomeReadyWhenSettled();
    void PageGone(const std::string& targetId);
    void AllPagesGone();

    asio::io_context& io_;
    bool headless_;
    ChildProcess process_;
    std::unique_ptr<DevToolsConnection> connection_;
    BrowserState state_ = BrowserState::Starting;
    std::string error_;
    std::vector<std::string> unclaimedPages_;
    // Pages the browser opened with, still loading their first document: a page set up
    // while its first navigation is under way can lose the scripts injected into it.
    std::set<std::string> settlingPages_;
    bool discovered_ = false;
    std::unique_ptr<asio::steady_timer> settleLimit_;
    std::set<std::string> ownPages_;
    // The browser reports a page it creates for us before it answers with the page's id: a
    // page that appears meanwhile is closed only once every creation has answered.
    int pendingCreations_ = 0;
    std::vector<std::pair<std::string, std::string>> undecidedPages_;  // target id, address
    std::map<std::string, std::function<void()>> pageWatchers_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mv::webview::detail
