/*
 * Drives one browser page over DevTools commands and turns its events into calls on a callback
 * object. Creation is a chain of replies: the loader is polled until its browser is ready, a page
 * is opened, the bridge scripts are installed, and only then does the host count as created and
 * navigate. Afterwards page calls come in through a binding and are dispatched by name, while
 * state, events and messages go out as evaluated script. Zoom, placement and visibility asked for
 * earlier are kept in fields and applied on creation. Replies may arrive after the host is
 * destroyed, so callbacks that touch it are guarded.
 */
#include "app/webview/WebViewWrapper.h"

#include <iostream>

#include <asio/post.hpp>

#include "app/webview/BridgeMessages.h"
#include "app/webview/MonitorPlacement.h"
#include "app/webview/PageScripts.h"
#include "foundation/Base64.h"
#include "app/webview/detail/ChromiumBrowser.h"
#include "app/webview/detail/X11Windows.h"
#include "foundation/detail/AtomicFile.h"

namespace mv::webview {
namespace {

using detail::CommandReply;

constexpr std::chrono::milliseconds kLoaderPoll{300};
// Two minutes, passed explicitly with the print command alone; the other commands here are sent
// without a limit of their own.
constexpr std::chrono::milliseconds kPrintTimeout{120000};
constexpr std::chrono::milliseconds kLogWriterInterval{500};
// The browser asks before it closes a window only when the page wants to be asked; the host
// answers that question itself (OnDialogOpening).
constexpr const char* kAskBeforeClosingScript = "addEventListener('beforeunload', (event) => event.preventDefault());";

// Writes the Base64 "data" of a reply to a file; answers why it could not, or the empty text.
std::string WriteData(const CommandReply& reply, const std::filesystem::path& path) {
    // The empty text means success, and both callers build on that: PrintPDF keeps the answer as
    // its error text, CaptureScreenshot turns it into a bool with empty().
    if (!reply.Ok()) {
        std::cerr << "WebView: " << reply.error << '\n';
        return reply.error;
    }
    auto bytes = mv::Base64Decode(reply.result.value("data", ""));
    if (!bytes) return "The browser's data for " + path.string() + " is no Base64 text";
    // Only file system errors become an answer, for example a full disk or a missing folder; an
    // exception of another type leaves through the reply handler.
    try {
        mv::detail::WriteWholeFile(path, *bytes);
    } catch (const std::filesystem::filesystem_error& e) {
        return e.what();
    }
    return {};
}

void ReportFailure(const CommandReply& reply) {
    if (!reply.Ok()) std::cerr << "WebView: " << reply.error << '\n';
}

// Joins the arguments of one console call with spaces. Strings go in without quotes, other values
// as JSON, and an argument without a value by its description or else its type: the string a, the
// number 3 and an undefined argument give "a 3 undefined".
std::string ConsoleArguments(const Json& args) {
    std::string text;
    for (const auto& arg : args) {
        if (!text.empty()) text += ' ';
        if (auto value = arg.find("value"); value != arg.end())
            text += value->is_string() ? value->get<std::string>() : JsonText(*value);
        else text += arg.value("description", arg.value("type", ""));
    }
    return text;
}

// Turns the name-to-text object of a paused request into the list of name and value pairs that
// Fetch.continueRequest expects. That list replaces the request's headers as a whole, so the
// original ones must be copied too, or they would be lost.
Json RequestHeadersWith(const Json& original, const std::string& name, const std::string& value) {
    Json headers = Json::array();
    for (const auto& [key, text] : original.items()) {
        // Header names ignore case, so an existing "authorization" is dropped in favour of the new
        // "Authorization" instead of being sent beside it. Comparing the sizes first keeps
        // std::equal from reading past the shorter name, and the casts are needed because
        // std::tolower is undefined for negative char values.
        if (key.size() == name.size() && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            continue;
        headers.push_back({{"name", key}, {"value", text.is_string() ? text.get<std::string>() : JsonText(text)}});
    }
    headers.push_back({{"name", name}, {"value", value}});
    return headers;
}

// The monitors as the page's monitors expression gave them.
std::vector<MonitorArea> MonitorsFrom(const Json& evaluation) {
    std::vector<MonitorArea> monitors;
    // The list sits two levels down, in result.value, and is there only because ApplyPlacement
    // asks for returnByValue. A reply without it gives no monitors rather than an error.
    for (const auto& m : evaluation.value("result", Json::object()).value("value", Json::array())) {
        monitors.push_back({m.value("left", 0), m.value("top", 0), m.value("width", 0), m.value("height", 0),
                            m.value("workLeft", 0), m.value("workTop", 0), m.value("workWidth", 0),
                            m.value("workHeight", 0)});
    }
    return monitors;
}

}  // namespace

// Wraps a handler so that it does nothing once this host is gone.
template <typename F>
auto TWebViewWrapper::Guarded(F f) {
    // The lambda holds only a weak reference, so a pending callback does not keep the flag alive
    // after the destructor has reset it. The test is made once, on entry: a handler that calls
    // code which may free the host must check again itself before it touches a member, as
    // OnBrowserCreated and Dispatch do.
    return [alive = std::weak_ptr<bool>(alive_), f = std::move(f)](auto&&... args) {
        if (!alive.expired()) f(std::forward<decltype(args)>(args)...);
    };
}

// The loop, the loader and the callback are kept as references and must outlive this object. No
// browser is touched until Initialize, which leaves the caller time to set visibility, close
// handlers and addresses first.
TWebViewWrapper::TWebViewWrapper(asio::io_context& io, WebViewLoader& loader, IHostCallback& callback,
                                 std::string rootPath, std::string homeURL)
    : io_(io),
      loader_(loader),
      callback_(callback),
      homeURL_(std::move(homeURL)),
      rootPath_(std::move(rootPath)),
      timer_(io),
      imageAuthorization_(CouchImageAuthorization::FromSettings()) {}

TWebViewWrapper::~TWebViewWrapper() {
    // Goes first, so that a callback delivered from here on finds the flag expired. Cancelling the
    // timer still runs its handler later, with an error code, and the guard stops that handler
    // from reaching freed members.
    alive_.reset();
    timer_.cancel();
    if (!session_) return;
    // The id is copied out because the session that holds it ends before the page is closed.
    // Without hasParentToFree_ the page stays open in the browser.
    const std::string targetId = session_->TargetId();
    session_.reset();
    if (hasParentToFree_ && browser_ && browser_->State() == detail::BrowserState::Ready) browser_->ClosePage(targetId);
}

// ---- Creation -----------------------------------------------------------------------

void TWebViewWrapper::Initialize(bool skipInitialNavigation) {
    skipInitialNavigation_ = skipInitialNavigation;
    // The browser is chosen once, from the visibility at this moment; MakeVisible or MakeInvisible
    // afterwards changes the window's state but does not move the page to the other browser.
    browser_ = &loader_.BrowserFor(visible_ ? ViewKind::Visible : ViewKind::Hidden);
    // A browser that is already running or has already failed is dealt with inside this call; the
    // timer starts only while it is still starting.
    if (CheckLoader()) return;
    PollLoader();
}

// True when the loader has answered: the page is being created or the failure was shown.
bool TWebViewWrapper::CheckLoader() {
    switch (browser_->State()) {
    case detail::BrowserState::Failed:
        ShowMessage("Error loading webview2: " + browser_->ErrorMessage());
        return true;
    case detail::BrowserState::Ready:
        CreateBrowser();
        return true;
    case detail::BrowserState::Starting:
        return false;
    }
    return false;
}

void TWebViewWrapper::PollLoader() {
    timer_.expires_after(kLoaderPoll);
    // Each wait is for one shot and is renewed only while CheckLoader answers false, so polling
    // ends by itself after success or failure.
    timer_.async_wait(Guarded([this](asio::error_code ec) {
        if (!ec && !CheckLoader()) PollLoader();
    }));
}

void TWebViewWrapper::CreateBrowser() {
    browser_->OpenPage(Guarded([this](std::unique_ptr<detail::DevToolsSession> session, const std::string& error) {
        if (!session) return ShowMessage("Error loading webview2: " + error);
        SetUpPage(std::move(session));
    }));
}

// Everything the page needs before its first document: the bridge, the guards, the
// interception of requests. The browser counts as created once all of it is in place.
void TWebViewWrapper::SetUpPage(std::unique_ptr<detail::DevToolsSession> session) {
    session_ = std::move(session);
    // The handlers must be in place before Runtime.enable is sent, because the browser answers
    // that command by reporting the contexts that already exist. If those reports were missed,
    // mainContexts_ would lack the current document and its calls would be ignored.
    ListenToPage();
    struct Progress {
        int waiting = 0;
        std::string firstError;
    };
    auto progress = std::make_shared<Progress>();
    // Sends one setup command and counts it as outstanding. The commands go out without waiting
    // for each other, and the last reply decides: six steps in the usual case, seven when the
    // window's closing is watched. One failure is enough to show a message and leave the host not
    // created, and the first error is the one reported.
    auto step = [this, progress](const std::string& method, Json params) {
        ++progress->waiting;
        session_->Send(method, std::move(params), Guarded([this, progress](const CommandReply& reply) {
                           if (!reply.Ok() && progress->firstError.empty()) progress->firstError = reply.error;
                           if (--progress->waiting > 0) return;
                           if (!progress->firstError.empty())
                               return ShowMessage("Error loading webview2: " + progress->firstError);
                           OnBrowserCreated();
                       }));
    };
    step("Page.enable", Json::object());
    step("Runtime.enable", Json::object());
    step("Runtime.addBinding", {{"name", kBridgeBindingName}});
    for (auto script : {kBridgeScript, kPageGuardScript, kMessageBoxScript})
        step("Page.addScriptToEvaluateOnNewDocument", {{"source", script}});
    // Depends on OnWindowClose having been called before this point; a handler set later is
    // stored, but neither the script nor the watch is installed for it.
    if (windowClosed_ && !browser_->Headless()) {
        step("Page.addScriptToEvaluateOnNewDocument", {{"source", kAskBeforeClosingScript}});
        WatchWindowClose();
    }
    // Its reply is not among the counted steps, so a failure here is only logged and does not stop
    // the creation.
    UpdateRequestInterception();
}

void TWebViewWrapper::ListenToPage() {
    session_->On("Runtime.bindingCalled", [this](const Json& params) { OnBindingCalled(params); });
    session_->On("Runtime.executionContextCreated", [this](const Json& params) { OnContextCreated(params); });
    // Contexts end with their documents, so the set must shrink on both events; otherwise the ids
    // of left pages would pile up and still count as the top document.
    session_->On("Runtime.executionContextDestroyed",
                 [this](const Json& params) { mainContexts_.erase(params.value("executionContextId", 0LL)); });
    session_->On("Runtime.executionContextsCleared", [this](const Json&) { mainContexts_.clear(); });
    session_->On("Fetch.requestPaused", [this](const Json& params) { OnRequestPaused(params); });
    session_->On("Log.entryAdded", [](const Json& params) {
        std::cerr << "Log.entryAdded event received with this parameter : " << JsonText(params) << '\n';
    });
    session_->On("Runtime.consoleAPICalled", [](const Json& params) {
        std::cerr << "Page console " << params.value("type", "log") << ": "
                  << ConsoleArguments(params.value("args", Json::array())) << '\n';
    });
    session_->On("Runtime.exceptionThrown", [](const Json& params) {
        const Json details = params.value("exceptionDetails", Json::object());
        std::cerr << "Page error: "
                  << details.value("exception", Json::object()).value("description", details.value("text", "")) << '\n';
    });
}

void TWebViewWrapper::OnBrowserCreated() {
    // Set before the steps below, since from now on SetZoom, SetFullScreen and the visibility
    // methods act at once instead of only storing their value.
    created_ = true;
    // What was asked for before the page existed applies now.
    if (zoom_ != 1.0) ApplyZoom();
    // Reached when MakeInvisible was called while a browser with windows was already chosen and
    // the page was still being created.
    if (!visible_ && !browser_->Headless()) SetWindowState("minimized");
    if (callback_.PublishedOperations().Find("BrowserCreated")) {
        // The published operation may destroy this host, so the test after the call uses a local
        // copy of the flag and no member is read before it.
        std::weak_ptr<bool> alive = alive_;
        CallPublished("BrowserCreated");
        if (alive.expired()) return;
    }
    EnableBrowserLog();
    // Runs after the placement attempt whatever its outcome, because ApplyPlacement calls its
    // continuation even when the monitors could not be read. The developer tools are asked for
    // after the navigation command has been sent.
    auto navigate = [this] {
        if (!skipInitialNavigation_) NavigateToPage();
        if (willOpenDevTools_) ShowDevTools();
    };
    // The monitors are read from the blank page: a navigation would cut that question short.
    if (placement_) ApplyPlacement(Guarded(navigate));
    else navigate();
}

void TWebViewWrapper::EnableBrowserLog() {
    session_->Send("Log.enable", Json::object(), Guarded([this](const CommandReply& reply) {
                       if (!reply.Ok()) ShowMessage("Webview CallDevToolsProtocolMethod error");
                   }));
}

// ---- Closing the window ------------------------------------------------------------

void TWebViewWrapper::OnWindowClose(std::function<bool()> keepOpen, std::function<void()> closed) {
    keepWindowOpen_ = std::move(keepOpen);
    windowClosed_ = std::move(closed);
}

void TWebViewWrapper::WatchWindowClose() {
    session_->On("Page.javascriptDialogOpening", [this](const Json& params) { OnDialogOpening(params); });
    // SetUpPage calls this only when windowClosed_ is set, so the handler can call it without a
    // test.
    browser_->WatchPage(session_->TargetId(), Guarded([this] { windowClosed_(); }));
}

// The browser's own question (closing the window, leaving the page) is never shown: the
// window closes unless the owner keeps it open. Other dialogs are left to the page.
void TWebViewWrapper::OnDialogOpening(const Json& params) {
    // The answer is the reverse of the owner's wish: keepOpen returning true sends accept false
    // and the window stays. With no keepOpen handler the question is accepted and the window
    // closes. The same question comes up when the page is left by navigation, so the owner is
    // asked then too.
    if (params.value("type", "") != "beforeunload") return;
    const bool keep = keepWindowOpen_ && keepWindowOpen_();
    session_->Send("Page.handleJavaScriptDialog", {{"accept", !keep}}, ReportFailure);
}

// ---- Requests -------------------------------------------------------------------------

void TWebViewWrapper::UpdateRequestInterception() {
    // Hosts and folders may be registered before the page exists; they are kept in their objects,
    // and SetUpPage calls this again once there is a session.
    if (!session_) return;
    Json patterns = Json::array();
    for (auto& pattern : imageAuthorization_.RequestPatterns()) patterns.push_back(std::move(pattern));
    for (auto& pattern : hostFolders_.RequestPatterns()) patterns.push_back(std::move(pattern));
    // The complete pattern list is sent on each change, not just the addition. With nothing to
    // intercept, pausing is switched off, so that requests do not have to pass through this
    // process.
    if (patterns.empty()) session_->Send("Fetch.disable", Json::object(), ReportFailure);
    else session_->Send("Fetch.enable", {{"patterns", patterns}}, ReportFailure);
}

// Every paused request is answered at once, or the page stalls.
void TWebViewWrapper::OnRequestPaused(const Json& params) {
    const std::string requestId = params.value("requestId", "");
    const Json request = params.value("request", Json::object());
    const std::string url = request.value("url", "");
    // Mapped folders are tried first and answered from disk without any network request; a request
    // they do not serve goes on to the network below.
    if (hostFolders_.Serves(url)) {
        FolderResponse response = hostFolders_.Respond(url);
        // The page usually has another origin than the mapped host name, for example a file
        // address, and without this header its scripts could not read the response.
        Json headers = Json::array({{{"name", "Access-Control-Allow-Origin"}, {"value", "*"}}});
        if (!response.contentType.empty())
            headers.push_back({{"name", "Content-Type"}, {"value", response.contentType}});
        session_->Send("Fetch.fulfillRequest",
                       {{"requestId", requestId},
                        {"responseCode", response.status},
                        {"responseHeaders", headers},
                        {"body", mv::Base64Encode(response.body)}},
                       ReportFailure);
        return;
    }
    Json answer = {{"requestId", requestId}};
    // Headers are set in the answer only for images of the covered hosts; without that entry the
    // browser keeps the request's own headers, so the authorization is not added to other
    // requests. The dereference relies on Covers being true only when there is a header value.
    if (params.value("resourceType", "") == "Image" && imageAuthorization_.Covers(url))
        answer["headers"] = RequestHeadersWith(request.value("headers", Json::object()), "Authorization",
                                               *imageAuthorization_.HeaderValue());
    session_->Send("Fetch.continueRequest", std::move(answer), ReportFailure);
}

void TWebViewWrapper::SetPressHosts(std::vector<std::string> hosts) {
    imageAuthorization_.SetPressHosts(std::move(hosts));
    UpdateRequestInterception();
}

void TWebViewWrapper::RegisterHostNameMapping(const std::string& resourceName, const std::string& path) {
    hostFolders_.Map(resourceName, path);
    UpdateRequestInterception();
}

// ---- Page to host ---------------------------------------------------------------------

void TWebViewWrapper::OnContextCreated(const Json& params) {
    const Json context = params.value("context", Json::object());
    const Json aux = context.value("auxData", Json::object());
    // A page's main frame has the same id as its target, which tells the top document from the
    // frames inside it. isDefault leaves out isolated script worlds of that same frame.
    if (aux.value("isDefault", false) && aux.value("frameId", "") == session_->TargetId())
        mainContexts_.insert(context.value("id", 0LL));
}

// Only the top document's messages are calls; frames inside it have no bridge to the host.
void TWebViewWrapper::OnBindingCalled(const Json& params) {
    if (params.value("name", "") != kBridgeBindingName) return;
    // The browser adds the binding to every context of the page, frames included, so the context
    // id of the event is what tells where a call came from.
    if (!mainContexts_.contains(params.value("executionContextId", 0LL))) return;
    Dispatch(params.value("payload", ""));
}

void TWebViewWrapper::Dispatch(const std::string& messageText) {
    auto call = ParsePageCall(messageText);
    if (!call) {
        std::cerr << "WebView: a page message that names no function: " << messageText.substr(0, 200) << '\n';
        return;
    }
    const HostOperation* operation = callback_.PublishedOperations().Find(call->function);
    if (!operation) return ShowMessage("Unknown host function: " + call->function);
    if (call->args.size() >= 2) return;
    // At this point there is no argument or just one, so the two sides differ exactly when a text
    // is missing or one too many was given: an operation that takes text called with none, or one
    // without argument called with one.
    if (operation->TakesText() != (call->args.size() == 1)) {
        std::cerr << "WebView: " << operation->name << " takes "
                  << (operation->TakesText() ? "one text" : "no argument") << "; not called\n";
        return;
    }
    std::weak_ptr<bool> alive = alive_;  // the operation may free this host
    try {
        if (operation->TakesText()) std::get<HostOperation::OneText>(operation->call)(call->args.front());
        else std::get<HostOperation::NoArgument>(operation->call)();
    } catch (const std::exception& e) {
        // What an operation throws becomes a message instead of ending the event loop, but only
        // while the host still exists, as ShowMessage reads its members.
        if (!alive.expired()) ShowMessage(e.what());
    }
}

// For operations the host calls on its own account, such as "PrintComplete". A name that is not
// published is passed over silently, unlike a page call, and an operation that takes text gets an
// empty one.
void TWebViewWrapper::CallPublished(const std::string& name) {
    const HostOperation* operation = callback_.PublishedOperations().Find(name);
    if (!operation) return;
    if (operation->TakesText()) std::get<HostOperation::OneText>(operation->call)(std::string());
    else std::get<HostOperation::NoArgument>(operation->call)();
}

// ---- Host to page ---------------------------------------------------------------------

void TWebViewWrapper::Evaluate(const std::string& expression) {
    // Sent without a handler, so script errors are not reported from here. Before the page exists
    // the expression is dropped, not queued.
    if (session_) session_->Send("Runtime.evaluate", {{"expression", expression}});
}

// The optional call makes a message to a document without the receiver do nothing instead of
// raising a script error.
void TWebViewWrapper::Post(const Json& message) { Evaluate("window.__mvReceive?.(" + JsonText(message) + ")"); }

void TWebViewWrapper::CommitState(const std::string& name) {
    // The buffer keeps the latest value for each name and is filled before posting, so it also
    // holds commits that were dropped because there was no page yet. A commit without a state is
    // kept as the empty text.
    if (useCommitsBuffer_) commitsBuffer_[name] = "";
    Post(CommitMessage(name));
}

void TWebViewWrapper::CommitState(const std::string& name, const std::string& stateStr) {
    if (useCommitsBuffer_) commitsBuffer_[name] = stateStr;
    Post(CommitMessage(name, stateStr));
}

void TWebViewWrapper::CommitState(const std::string& name, const Json& stateObject) {
    if (useCommitsBuffer_) commitsBuffer_[name] = stateObject;
    Post(CommitMessage(name, stateObject));
}

void TWebViewWrapper::Broadcast(const std::string& eventName, const std::string& valueStr) {
    // In simple mode only the event's name goes out and valueStr is left behind; the integer
    // overload sends a full event message in both modes.
    Post(simpleMessagesMode_ ? Json(eventName) : EventMessage(eventName, valueStr));
}

void TWebViewWrapper::Broadcast(const std::string& eventName, long long valueInt) {
    Post(EventMessage(eventName, valueInt));
}

void TWebViewWrapper::ConsoleLog(const std::string& payload) {
    // The line is composed once, so the page and the log file show the same time for it.
    const std::string line = ConsoleLine(payload, std::chrono::system_clock::now());
    Post(ConsoleMessage(line));
    if (logger_) logger_->WriteLogEntry(line);
}

void TWebViewWrapper::EnableLogging(const std::filesystem::path& logFilePath) {
    logger_ = CreateLogSaveThrottler(io_, logFilePath, kLogWriterInterval);
}

void TWebViewWrapper::ShowMessage(const std::string& text) {
    std::cerr << "Message: " << text << '\n';
    // A sink replaces the dialog in this page, not the line on stderr. With neither a sink nor a
    // page, as when the browser fails to start, stderr is the only place the text appears.
    if (messageSink_) return messageSink_(text);
    Evaluate("window.__mvShowMessage?.(" + JsonText(text) + ")");
}

// Registers the script for later documents and also runs it in the current one, which registration
// alone would not reach. It needs a session: RegisterHostObject tests for one, and ApplyZoom runs
// only after creation. The callback gets the script's identifier, or the empty text on failure.
void TWebViewWrapper::AddDocumentScript(const std::string& source, std::function<void(const std::string&)> done) {
    session_->Send("Page.addScriptToEvaluateOnNewDocument", {{"source", source}},
                   Guarded([done = std::move(done)](const CommandReply& reply) {
                       done(reply.Ok() ? reply.result.value("identifier", "") : std::string());
                   }));
    Evaluate(source);
}

void TWebViewWrapper::RegisterHostObject(const std::string& name, const Json& value) {
    if (!session_) return ShowMessage("Error registering host object");
    // configurable lets a name be registered again with a new value; without it a second
    // defineProperty on the same document would throw. JsonText serves as the quoting for both the
    // name and the value. Object.freeze covers the top level only, so nested objects can still be
    // changed by the page.
    AddDocumentScript("Object.defineProperty(window, " + JsonText(name) + ", {value: Object.freeze(" + JsonText(value) +
                          "), configurable: true});",
                      [this](const std::string& identifier) {
                          if (identifier.empty()) ShowMessage("Error registering host object");
                      });
}

// ---- Navigation, printing, zoom ------------------------------------------------------

std::string ComposePageAddress(const std::string& rootPath, const std::string& homeURL, const std::string& extraURL) {
    const bool isAddress = rootPath.starts_with("http") || rootPath.starts_with("file:///");
    return (isAddress ? "" : "file:///") + rootPath + homeURL + extraURL;
}

std::string TWebViewWrapper::PageAddress() const { return ComposePageAddress(rootPath_, homeURL_, extraURL_); }

void TWebViewWrapper::Navigate(const std::string& url) {
    if (!session_) return;
    session_->Send("Page.navigate", {{"url", url}}, [url](const CommandReply& reply) {
        ReportFailure(reply);
        // Page.navigate can succeed as a command while the load fails, for instance on an unknown
        // host; the reason then comes as errorText in a good reply and needs its own test.
        if (reply.Ok() && reply.result.contains("errorText"))
            std::cerr << "WebView: cannot open " << url << ": " << reply.result.value("errorText", "") << '\n';
    });
}

void TWebViewWrapper::NavigateToPage() { Navigate(PageAddress()); }

void TWebViewWrapper::NavigateBlank() { Navigate("about:blank"); }

void TWebViewWrapper::PrintPDF(const std::string& path, const TPageParams& params) {
    if (!session_) {
        lastPrintError_ = "No browser page to print";
        // Posted rather than called, so that "PrintComplete" comes after PrintPDF has returned, as
        // it does for a real print.
        asio::post(io_, Guarded([this] { CallPublished("PrintComplete"); }));
        return;
    }
    lastPrintError_.clear();
    // The protocol takes paper sizes and margins in inches. preferCSSPageSize false makes these
    // values win over a page size set in the document's style sheet.
    const Json settings = {{"paperWidth", params.PageWidth},
                           {"paperHeight", params.PageHeight},
                           {"marginTop", params.Margin},
                           {"marginBottom", params.Margin},
                           {"marginLeft", params.Margin},
                           {"marginRight", params.Margin},
                           {"printBackground", true},
                           {"preferCSSPageSize", false},
                           // A tagged (accessible) PDF makes the browser build the page's accessibility
                           // tree for every print, which roughly doubles the time of a print.
                           {"generateTaggedPDF", false}};
    session_->Send("Page.printToPDF", settings, Guarded([this, path](const CommandReply& reply) {
                       // The error text is stored before the call because the operation may read
                       // LastPrintError. The call comes last, since the operation may also free
                       // this host.
                       lastPrintError_ = WriteData(reply, path);
                       CallPublished("PrintComplete");
                   }),
                   kPrintTimeout);
}

void TWebViewWrapper::CaptureScreenshot(const std::filesystem::path& path, std::function<void(bool)> done) {
    if (!session_) {
        asio::post(io_, [done = std::move(done)] { done(false); });
        return;
    }
    // The handler is guarded, so done is not called when the host is destroyed before the picture
    // arrives.
    session_->Send(
        "Page.captureScreenshot", {{"format", "png"}},
        Guarded([path, done = std::move(done)](const CommandReply& reply) { done(WriteData(reply, path).empty()); }));
}

// The browser's own zoom cannot be changed from outside while it runs; the page's root
// element is zoomed instead, now and in every later document.
void TWebViewWrapper::SetZoom(double value) {
    zoom_ = value;
    // Before creation the value is only stored; OnBrowserCreated applies it when it differs from
    // 1.0. Afterwards 1.0 is sent like any other value, which is how a zoom is undone.
    if (created_) ApplyZoom();
}

void TWebViewWrapper::ApplyZoom() {
    // A registered script runs in each new document until it is removed by its identifier, so the
    // earlier one is withdrawn before another takes its place.
    if (!zoomScriptId_.empty())
        session_->Send("Page.removeScriptToEvaluateOnNewDocument", {{"identifier", zoomScriptId_}});
    zoomScriptId_.clear();
    AddDocumentScript("window.__mvApplyZoom?.(" + JsonText(zoom_) + ")",
                      [this](const std::string& identifier) { zoomScriptId_ = identifier; });
}

void TWebViewWrapper::ShowDevTools() {
    if (!session_) return;
    // Read beforehand, so that the reply handler uses only its own copy and needs no guard.
    const std::filesystem::path socket = loader_.DebuggingSocket();
    browser_->Connection().Send("Target.openDevTools", {{"targetId", session_->TargetId()}},
                                [socket](const CommandReply& reply) {
                                    if (reply.Ok()) return;
                                    std::cerr << "WebView: no developer tools window: " << reply.error << '\n';
                                    if (!socket.empty())
                                        std::cerr << "WebView: the page can be inspected through the debugging socket "
                                                  << socket.string() << "\n";
                                });
}

// ---- Window ---------------------------------------------------------------------------

void TWebViewWrapper::WithWindow(std::function<void(int, const Json&)> action) {
    if (!session_) return;
    browser_->Connection().Send("Browser.getWindowForTarget", {{"targetId", session_->TargetId()}},
                                Guarded([action = std::move(action)](const CommandReply& reply) {
                                    if (!reply.Ok()) return ReportFailure(reply);
                                    action(reply.result.value("windowId", 0),
                                           reply.result.value("bounds", Json::object()));
                                }));
}

void TWebViewWrapper::SetWindowState(const std::string& state) {
    WithWindow([this, state](int windowId, const Json&) {
        browser_->Connection().Send("Browser.setWindowBounds",
                                    {{"windowId", windowId}, {"bounds", {{"windowState", state}}}}, ReportFailure);
    });
}

void TWebViewWrapper::MakeInvisible() {
    visible_ = false;
    if (created_ && !browser_->Headless()) SetWindowState("minimized");
}

void TWebViewWrapper::MakeVisible() {
    visible_ = true;
    if (created_ && !browser_->Headless()) SetWindowState("normal");
}

void TWebViewWrapper::Minimize() { SetWindowState("minimized"); }

void TWebViewWrapper::BringToForeground() {
    if (!session_) return;
    WithWindow([this](int windowId, const Json& bounds) {
        // A minimised window must be restored before its page can be seen in front; a maximised or
        // full-screen one is set back to normal as well. A missing state counts as normal.
        if (bounds.value("windowState", "normal") != "normal")
            browser_->Connection().Send("Browser.setWindowBounds",
                                        {{"windowId", windowId}, {"bounds", {{"windowState", "normal"}}}},
                                        ReportFailure);
        session_->Send("Page.bringToFront", Json::object(), ReportFailure);
    });
}

std::uint64_t TWebViewWrapper::WindowHandle() const {
    // Answers 0 before creation, in a headless browser and without a known process, since the
    // lookup goes by the process id.
    if (!created_ || !browser_ || browser_->Headless() || browser_->ProcessId() <= 0) return 0;
    return detail::TopLevelWindowOf(browser_->ProcessId());
}

void TWebViewWrapper::SetFullScreen(int monitorIndex, int fixedWidth, int fixedHeight) {
    placement_ = Placement{monitorIndex, fixedWidth, fixedHeight};
    if (created_) ApplyPlacement([] {});
}

// The monitors come from the page (window management permission), then the window is
// set back to normal and laid over the chosen monitor.
void TWebViewWrapper::ApplyPlacement(std::function<void()> then) {
    // Copied because SetFullScreen may replace the stored placement while the reply is on its way;
    // each request then places the window by its own values.
    const Placement placement = *placement_;
    browser_->Connection().Send("Browser.grantPermissions", {{"permissions", {"windowManagement"}}}, ReportFailure);
    session_->Send("Runtime.evaluate",
                   {{"expression", kMonitorsExpression}, {"awaitPromise", true}, {"returnByValue", true}},
                   Guarded([this, placement, then = std::move(then)](const CommandReply& reply) {
                       PlaceWindow(reply, placement);
                       then();
                   }));
}

void TWebViewWrapper::PlaceWindow(const CommandReply& reply, const Placement& placement) {
    if (!reply.Ok()) return ReportFailure(reply);
    const WindowBounds bounds =
        PlaceOnMonitor(MonitorsFrom(reply.result), placement.monitorIndex, placement.fixedWidth, placement.fixedHeight);
    // An empty area means there is nothing to lay the window over, so it stays where it is.
    if (bounds.width <= 0 || bounds.height <= 0) return;
    WithWindow([this, bounds](int windowId, const Json&) {
        auto& connection = browser_->Connection();
        // The state goes in a command of its own ahead of the bounds, so that position and size
        // are applied to a window that is no longer maximised or minimised.
        connection.Send("Browser.setWindowBounds", {{"windowId", windowId}, {"bounds", {{"windowState", "normal"}}}},
                        ReportFailure);
        connection.Send(
            "Browser.setWindowBounds",
            {{"windowId", windowId},
             {"bounds",
              {{"left", bounds.left}, {"top", bounds.top}, {"width", bounds.width}, {"height", bounds.height}}}},
            ReportFailure);
    });
}

}  // namespace mv::webview
