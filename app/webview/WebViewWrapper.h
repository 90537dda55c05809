#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <nlohmann/json.hpp>

#include "app/webview/CouchImageAuthorization.h"
#include "app/webview/HostCallback.h"
#include "app/webview/LogSaveThrottler.h"
#include "app/webview/PageParams.h"
#include "app/webview/VirtualHostFolders.h"
#include "app/webview/WebViewLoader.h"
#include "app/webview/detail/DevToolsSession.h"

namespace mv::webview {

/// The address of a view's page: "file:///" + root + home + extra, without the prefix when
/// the root is already an address (begins with "http" or "file:///").
std::string ComposePageAddress(const std::string& rootPath, const std::string& homeURL, const std::string& extraURL);

/// One web view: a page of the browser and the bridge between that page and one callback
/// object. The page calls the callback's published operations by name; the host pushes
/// committed state, events and console lines to the page. Main loop only.
class TWebViewWrapper {
public:
    using Json = nlohmann::ordered_json;

    TWebViewWrapper(asio::io_context& io, WebViewLoader& loader, IHostCallback& callback, std::string rootPath,
                    std::string homeURL);
    ~TWebViewWrapper();
    TWebViewWrapper(const TWebViewWrapper&) = delete;
    TWebViewWrapper& operator=(const TWebViewWrapper&) = delete;

    const std::string& ExtraURL() const { return extraURL_; }
    void SetExtraURL(std::string value) { extraURL_ = std::move(value); }
    const std::string& HomeURL() const { return homeURL_; }
    void SetHomeURL(std::string value) { homeURL_ = std::move(value); }
    /// When true, destroying the host also closes its page.
    bool HasParentToFree() const { return hasParentToFree_; }
    void SetHasParentToFree(bool value) { hasParentToFree_ = value; }
    bool SimpleMessagesMode() const { return simpleMessagesMode_; }
    void SetSimpleMessagesMode(bool value) { simpleMessagesMode_ = value; }
    bool UseCommitsBuffer() const { return useCommitsBuffer_; }
    void SetUseCommitsBuffer(bool value) { useCommitsBuffer_ = value; }

    /// Creates the browser page now, or on a later 300 ms poll once the browser is ready.
    void Initialize(bool skipInitialNavigation);
    bool IsBrowserCreated() const { return session_ != nullptr && created_; }

    void CommitState(const std::string& name);
    void CommitState(const std::string& name, const std::string& stateStr);
    void CommitState(const std::string& name, const char* stateStr) { CommitState(name, std::string(stateStr)); }
    /// A JSON object or array; the page gets a copy.
    void CommitState(const std::string& name, const Json& stateObject);
    void Broadcast(const std::string& eventName, const std::string& valueStr = {});
    void Broadcast(const std::string& eventName, long long valueInt);
    void ConsoleLog(const std::string& payload);
    Json& GetCommitsBuffer() { return commitsBuffer_; }
    /// Copies every console line into a file through a throttled writer (500 ms).
    void EnableLogging(const std::filesystem::path& logFilePath);

    /// prefix + root + home + extra, the prefix "file:///" unless the root is an address.
    std::string PageAddress() const;
    void NavigateToPage();
    void NavigateBlank();
    /// Prints the page to a PDF file; "PrintComplete" follows, whatever the outcome.
    void PrintPDF(const std::string& path, const TPageParams& params);
    /// Why the latest print left no file (the browser's error, or the file layer's, e.g. "No
    /// space left on device" with the file's path); empty when it was written.
    const std::string& LastPrintError() const { return lastPrintError_; }
    /// Serves `path` under the host name `resourceName` (http:// or https://).
    void RegisterHostNameMapping(const std::string& resourceName, const std::string& path);
    /// Exposes a value (a frozen copy of the JSON) to page script under `name`.
    void RegisterHostObject(const std::string& name, const Json& value);
    void SetZoom(double value);
    void ShowDevTools();
    void SetToOpenDevTools() { willOpenDevTools_ = true; }
    /// Before Initialize: the view is a hidden page of the headless browser. Later: the
    /// window is minimised or restored (a headless page only keeps the flag).
    void MakeInvisible();
    void MakeVisible();
    bool Visible() const { return visible_; }
    /// Lays the window over one monitor's work area (applied once the browser exists).
    void SetFullScreen(int monitorIndex, int fixedWidth, int fixedHeight);
    void BringToForeground();
    /// The X11 id of the view's window, for dialogs that belong to it; 0 without one.
    std::uint64_t WindowHandle() const;
    void Minimize();

    /// The press hosts whose CouchDB images get the account's authorization.
    void SetPressHosts(std::vector<std::string> hosts);
    /// A message box: on stderr and, by default, as a modal dialog in this page.
    void ShowMessage(const std::string& text);
    /// Sends this host's message boxes elsewhere (the printing view to the main page).
    void SetMessageSink(std::function<void(const std::string&)> sink) { messageSink_ = std::move(sink); }
    /// Before Initialize: what closing the window through its frame (the window manager's close
    /// button) does. `keepOpen` is asked first; when it answers true the window stays (and the
    /// question is its own to ask). `closed` runs once the window is gone, also when the browser
    /// ended. Only a view with a window is watched.
    void OnWindowClose(std::function<bool()> keepOpen, std::function<void()> closed);
    /// A PNG of the page as shown; `done` tells whether the file was written.
    void CaptureScreenshot(const std::filesystem::path& path, std::function<void(bool)> done);

private:
    struct Placement {
        int monitorIndex, fixedWidth, fixedHeight;
    };

    void PollLoader();
    bool CheckLoader();
    void CreateBrowser();
    void SetUpPage(std::unique_ptr<detail::DevToolsSession> session);
    void ListenToPage();
    void OnBrowserCreated();
    void EnableBrowserLog();
    void WatchWindowClose();
    void OnDialogOpening(const Json& params);
    void UpdateRequestInterception();
    void OnRequestPaused(const Json& params);
    void OnBindingCalled(const Json& params);
    void OnContextCreated(const Json& params);
    void Dispatch(const std::string& messageText);
    void CallPublished(const std::string& name);
    void Post(const Json& message);
    void Evaluate(const std::string& expression);
    void Navigate(const std::string& url);
    void ApplyZoom();
    void ApplyPlacement(std::function<void()> then);
    void PlaceWindow(const detail::CommandReply& reply, const Placement& placement);
    void WithWindow(std::function<void(int windowId, const Json& bounds)> action);
    void SetWindowState(const std::string& state);
    void AddDocumentScript(const std::string& source, std::function<void(const std::string& identifier)> done);
    template <typename F>
    auto Guarded(F f);

    asio::io_context& io_;
    WebViewLoader& loader_;
    IHostCallback& callback_;
    std::string extraURL_;
    std::string lastPrintError_;
    bool hasParentToFree_ = false;
    std::string homeURL_;
    std::string rootPath_;
    bool skipInitialNavigation_ = false;
    bool willOpenDevTools_ = false;
    bool simpleMessagesMode_ = false;
    Json commitsBuffer_ = Json::object();
    bool useCommitsBuffer_ = false;
    std::shared_ptr<ILogSaveThrottler> logger_;

    asio::steady_timer timer_;
    detail::ChromiumBrowser* browser_ = nullptr;
    std::unique_ptr<detail::DevToolsSession> session_;
    bool created_ = false;
    bool visible_ = true;
    std::set<long long> mainContexts_;
    double zoom_ = 1.0;
    std::string zoomScriptId_;
    std::optional<Placement> placement_;
    CouchImageAuthorization imageAuthorization_;
    VirtualHostFolders hostFolders_;
    std::function<void(const std::string&)> messageSink_;
    std::function<bool()> keepWindowOpen_;
    std::function<void()> windowClosed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace mv::webview
