/*
 * Runs one browser over a pair of pipes and keeps account of which of its pages belong to the
 * views. Launch starts the process, Connect asks for the pages already open, TakeInitialPages then
 * turns on target events, and the state becomes Ready once those pages have titles or a time limit
 * has passed. OpenPage and ClosePage send commands, while OnBrowserEvent sorts the events by
 * ownPages_: a new page missing there is closed. Replies come later, so their handlers test a weak
 * copy of alive_ and do nothing once this object is gone.
 */
#include "app/webview/detail/ChromiumBrowser.h"

#include <fcntl.h>
#include <iostream>
#include <unistd.h>

#include "app/webview/detail/PipeTransport.h"
#include "foundation/OwnFolders.h"

namespace mv::webview::detail {
namespace {

constexpr int kChildCommandFd = 3;
constexpr int kChildReplyFd = 4;
constexpr std::chrono::seconds kSettleLimit{10};

struct Launched {
    ChildProcess process;
    std::unique_ptr<ITransport> transport;
};

// Falls back to /dev/null when the log cannot be opened, so a missing log does not stop the
// launch.
int OpenQuietOutput(const std::filesystem::path& logFile) {
    int fd = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    return fd >= 0 ? fd : open("/dev/null", O_WRONLY | O_CLOEXEC);
}

Launched Launch(asio::io_context& io, const BrowserLaunch& launch) {
    MakeOwnFolder(launch.userDataFolder);
    Pipe commands = Pipe::Open();
    Pipe replies = Pipe::Open();
    int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int output = OpenQuietOutput(launch.userDataFolder / "chromium.log");
    Launched launched;
    try {
        launched.process =
            ChildProcess::Spawn(BrowserCommandLine(launch, geteuid() == 0), {{0, input},
                                                                             {1, output},
                                                                             {2, output},
                                                                             {kChildCommandFd, commands.readEnd},
                                                                             {kChildReplyFd, replies.writeEnd}});
    } catch (...) {
        // Until the transport takes its two, these descriptors have no owner that closes them, so
        // a failed spawn must close all six here.
        for (int* fd : {&input, &output, &commands.readEnd, &commands.writeEnd, &replies.readEnd, &replies.writeEnd})
            CloseFd(*fd);
        throw;
    }
    // The child has its own copies by now. Were the parent to keep the write end of the replies,
    // reading them would never meet end of file and the browser's end would go unnoticed.
    for (int* fd : {&input, &output, &commands.readEnd, &replies.writeEnd}) CloseFd(*fd);
    launched.transport = std::make_unique<PipeTransport>(io, commands.writeEnd, replies.readEnd);
    return launched;
}

}  // namespace

// An exception ends in the Failed state instead of leaving the constructor. When Launch itself
// throws, connection_ stays null, so State() has to be checked before pages are opened.
ChromiumBrowser::ChromiumBrowser(asio::io_context& io, BrowserLaunch launch) : io_(io), headless_(launch.headless) {
    try {
        Launched launched = Launch(io, launch);
        process_ = std::move(launched.process);
        Connect(std::move(launched.transport));
    } catch (const std::exception& e) {
        Fail(std::string("cannot start the browser: ") + e.what());
    }
}

ChromiumBrowser::ChromiumBrowser(asio::io_context& io, std::unique_ptr<ITransport> transport, bool headless)
    : io_(io), headless_(headless) {
    Connect(std::move(transport));
}

ChromiumBrowser::~ChromiumBrowser() {
    // Expires the weak copies first, so that a reply handler run during the teardown leaves this
    // object alone. process_ is destroyed after this body and waits for the browser, which needs
    // its pipe closed by then.
    alive_.reset();
    connection_.reset();  // closes the pipe, on which the browser ends by itself
}

void ChromiumBrowser::Connect(std::unique_ptr<ITransport> transport) {
    connection_ = std::make_unique<DevToolsConnection>(io_, std::move(transport));
    connection_->SetCloseHandler([this] {
        Fail("the browser process ended");
        AllPagesGone();
    });
    connection_->SetBrowserEventHandler(
        [this](const std::string& method, const Json& params) { OnBrowserEvent(method, params); });
    std::weak_ptr<bool> alive = alive_;
    connection_->Send("Target.getTargets", Json::object(), [this, alive](const CommandReply& reply) {
        if (!alive.expired()) TakeInitialPages(reply);
    });
}

void ChromiumBrowser::TakeInitialPages(const CommandReply& reply) {
    if (!reply.Ok()) return Fail(reply.error);
    for (const auto& info : reply.result.value("targetInfos", Json::array())) {
        if (info.value("type", "") != "page") continue;
        const std::string targetId = info.value("targetId", "");
        unclaimedPages_.push_back(targetId);
        // Discovery also reports pages that exist already; without this entry OnPageCreated would
        // close the browser's first page.
        ownPages_.insert(targetId);
        // An empty title marks a page still loading: of two pages titled "about:blank" and "",
        // both can be claimed but only the second holds back Ready.
        if (info.value("title", "").empty()) settlingPages_.insert(targetId);
    }
    std::weak_ptr<bool> alive = alive_;
    connection_->Send("Target.setDiscoverTargets", {{"discover", true}}, [this, alive](const CommandReply& reply) {
        if (alive.expired() || state_ == BrowserState::Failed) return;
        if (!reply.Ok()) return Fail(reply.error);
        discovered_ = true;
        BecomeReadyWhenSettled();
    });
}

// A loaded first page has a title (about:blank's is "about:blank", the start page has one).
void ChromiumBrowser::SettlePage(const Json& targetInfo) {
    if (targetInfo.value("title", "").empty()) return;
    if (settlingPages_.erase(targetInfo.value("targetId", "")) > 0) BecomeReadyWhenSettled();
}

// Reached from the discovery reply, from a page that settles and from the timer. It acts only
// while Starting, so Failed is never turned into Ready here.
void ChromiumBrowser::BecomeReadyWhenSettled() {
    if (!discovered_ || state_ != BrowserState::Starting) return;
    if (settlingPages_.empty()) {
        state_ = BrowserState::Ready;
        settleLimit_.reset();
        return;
    }
    // One timer covers all the first pages; starting it anew for each would stretch the limit.
    if (settleLimit_) return;
    settleLimit_ = std::make_unique<asio::steady_timer>(io_, kSettleLimit);
    std::weak_ptr<bool> alive = alive_;
    settleLimit_->async_wait([this, alive](asio::error_code ec) {
        if (ec || alive.expired()) return;
        settlingPages_.clear();  // a page that never reports its title is taken as it is
        BecomeReadyWhenSettled();
    });
}

void ChromiumBrowser::Fail(const std::string& why) {
    // The first reason is kept: a pipe that closes after an earlier error does not replace it.
    if (state_ == BrowserState::Failed) return;
    state_ = BrowserState::Failed;
    error_ = why;
}

// The host shows one page per view and never a window of anybody else's making: a page that
// a script, a link or a dropped link opens, or that the browser opens by itself, is closed at
// once. Other targets (the developer tools, workers) are left alone.
void ChromiumBrowser::OnBrowserEvent(const std::string& method, const Json& params) {
    if (method == "Target.targetInfoChanged") return SettlePage(params.value("targetInfo", Json::object()));
    if (method == "Target.targetCreated") OnPageCreated(params.value("targetInfo", Json::object()));
    if (method == "Target.targetDestroyed") PageGone(params.value("targetId", ""));
}

void ChromiumBrowser::OnPageCreated(const Json& targetInfo) {
    if (targetInfo.value("type", "") != "page") return;
    std::string targetId = targetInfo.value("targetId", "");
    if (ownPages_.contains(targetId)) return;
    std::string url = targetInfo.value("url", "");
    if (pendingCreations_ > 0) {
        undecidedPages_.emplace_back(std::move(targetId), std::move(url));
        return;
    }
    CloseStranger(targetId, url);
}

void ChromiumBrowser::CloseStranger(const std::string& targetId, const std::string& url) {
    std::cerr << "WebView: closed a window the views did not open: " << url << '\n';
    connection_->Send("Target.closeTarget", {{"targetId", targetId}}, {});
}

// Works through the parked pages when the last creation has answered. With two under way, the
// first answer lowers the count to 1 and nothing is closed; the second makes it 0, and by then
// both new ids stand in ownPages_ and are skipped.
void ChromiumBrowser::CloseStrangersOnceCreationsAnswered() {
    if (pendingCreations_ > 0) return;
    auto undecided = std::move(undecidedPages_);
    undecidedPages_.clear();
    for (const auto& [targetId, url] : undecided) {
        if (!ownPages_.contains(targetId)) CloseStranger(targetId, url);
    }
}

void ChromiumBrowser::OpenPage(PageHandler onPage) {
    if (!unclaimedPages_.empty()) {
        std::string targetId = unclaimedPages_.front();
        unclaimedPages_.erase(unclaimedPages_.begin());
        return Attach(targetId, std::move(onPage));
    }
    std::weak_ptr<bool> alive = alive_;
    ++pendingCreations_;
    connection_->Send("Target.createTarget", {{"url", "about:blank"}},
                      [this, alive, onPage = std::move(onPage)](const CommandReply& reply) {
                          if (alive.expired()) return;
                          --pendingCreations_;
                          std::string targetId = reply.Ok() ? reply.result.value("targetId", "") : std::string();
                          // The id must be entered before the parked pages are gone through, or
                          // the page just created would be closed as a stranger.
                          if (!targetId.empty()) ownPages_.insert(targetId);
                          CloseStrangersOnceCreationsAnswered();
                          if (!reply.Ok()) return onPage(nullptr, reply.error);
                          Attach(targetId, onPage);
                      });
}

void ChromiumBrowser::Attach(const std::string& targetId, PageHandler onPage) {
    std::weak_ptr<bool> alive = alive_;
    connection_->Send(
        "Target.attachToTarget", {{"targetId", targetId}, {"flatten", true}},
        [this, alive, targetId, onPage = std::move(onPage)](const CommandReply& reply) {
            if (alive.expired()) return;
            if (!reply.Ok()) return onPage(nullptr, reply.error);
            onPage(std::make_unique<DevToolsSession>(*connection_, reply.result.value("sessionId", ""), targetId), {});
        });
}

void ChromiumBrowser::ClosePage(const std::string& targetId) {
    ownPages_.erase(targetId);
    // With the watcher forgotten before the command is sent, the targetDestroyed event that
    // follows finds none, and onGone does not run for a page closed on purpose.
    pageWatchers_.erase(targetId);
    connection_->Send("Target.closeTarget", {{"targetId", targetId}}, {});
}

void ChromiumBrowser::WatchPage(const std::string& targetId, std::function<void()> onGone) {
    pageWatchers_[targetId] = std::move(onGone);
}

void ChromiumBrowser::PageGone(const std::string& targetId) {
    ownPages_.erase(targetId);
    // Taken out of the map before it runs, so the watcher runs once and may itself change the map.
    auto watcher = pageWatchers_.extract(targetId);
    if (!watcher.empty()) watcher.mapped()();
}

void ChromiumBrowser::AllPagesGone() {
    // A watcher may call ClosePage or WatchPage, so the loop runs over a map of its own.
    auto watchers = std::move(pageWatchers_);
    pageWatchers_.clear();
    for (auto& [targetId, onGone] : watchers) onGone();
}

}  // namespace mv::webview::detail
