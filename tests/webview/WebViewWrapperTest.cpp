/*
 * Drives whole web views against a real browser: commands go to a test page, and the page's
 * answers come back through a recording callback. Most cases share one loader and its browser,
 * open a view with OpenTestPage, and talk to the page with Ask, which broadcasts a command and
 * waits for the next report. Nothing arrives unless the io context runs, so each wait goes through
 * RunUntil or RunFor. Later cases look at the browser's own page list over its DevTools
 * connection, and the WebViewLoader cases build their own loader to test starting and failing to
 * start.
 */
#include "app/webview/WebViewWrapper.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <asio/io_context.hpp>
#include <cstdio>
#include <memory>
#include <regex>
#include <algorithm>

#include "BrowserTestSupport.h"
#include "RecordingHttpServer.h"
#include "TempFolder.h"

namespace mv::webview {
namespace {

using namespace mv::webview::testing;
using Json = nlohmann::ordered_json;

// One headless browser for every case of this binary, in a profile of its own.
class WebViewWrapperTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The account for the image requests is set before the loader and any view exist, so it is
        // in place whenever they read it. The password contains a colon on purpose: in Basic
        // authentication only the first colon separates user and password.
        setenv("MORVENA_COUCH_USER", "report", 1);
        setenv("MORVENA_COUCH_PASSWORD", "s3cret:pw", 1);
        io_ = new asio::io_context;
        profile_ = new TempFolder("mv-webview-profile");
        WebViewLoaderOptions options;
        options.userDataFolder = profile_->Path() / "MVReport";
        loader_ = new WebViewLoader(*io_, options);
    }
    static void TearDownTestSuite() {
        // The loader goes first because it was built on the io context and its browser profile
        // lies in the temporary folder, which is deleted last.
        delete loader_;
        delete io_;
        delete profile_;
    }

    // A view of the test page, created and loaded; its message boxes are recorded.
    std::unique_ptr<TWebViewWrapper> OpenTestPage(bool keepMessagesInPage = false) {
        // The callback counts over the whole test, so the wait for a load below only means
        // something for the first view opened with it. A second view in the same test needs a
        // callback of its own.
        auto view = std::make_unique<TWebViewWrapper>(*io_, *loader_, callback, TestPageAddress(), "");
        view->SetHasParentToFree(true);
        // The sink must be set before Initialize, so that messages shown while the view starts are
        // recorded as well.
        if (!keepMessagesInPage) view->SetMessageSink([this](const std::string& text) { messages.push_back(text); });
        view->Initialize(false);
        // EXPECT is used instead of ASSERT because ASSERT can only return from a function without
        // a result. After a timeout the test therefore goes on with a view whose page did not
        // load.
        EXPECT_TRUE(RunUntil(*io_, [&] { return callback.initialLoads > 0; })) << "the test page did not load";
        return view;
    }

    // Sends a command event to the page and waits for its report.
    std::string Ask(TWebViewWrapper& view, const std::string& command, const std::string& value = {}) {
        // The count is taken before the command is sent, so an older report is never mistaken for
        // the answer. With two reports already there, the wait ends at the third. After a timeout
        // the answer is an empty string.
        const auto before = callback.reports.size();
        view.Broadcast(command, value);
        EXPECT_TRUE(RunUntil(*io_, [&] { return callback.reports.size() > before; })) << command;
        return callback.reports.size() > before ? callback.reports.back() : std::string();
    }

    // Shared by all cases of the fixture, while the callback and the recorded messages below are
    // new for each case. Views are locals of the test bodies, so they are gone before the callback
    // they refer to.
    static asio::io_context* io_;
    static TempFolder* profile_;
    static WebViewLoader* loader_;
    RecordingCallback callback;
    std::vector<std::string> messages;
};

asio::io_context* WebViewWrapperTest::io_ = nullptr;
TempFolder* WebViewWrapperTest::profile_ = nullptr;
WebViewLoader* WebViewWrapperTest::loader_ = nullptr;

TEST_F(WebViewWrapperTest, DispatchesPageCallsByNameWithoutRegardToCase) {
    auto view = OpenTestPage();
    EXPECT_EQ(callback.browserCreated, 1);
    EXPECT_EQ(callback.initialLoads, 1);  // the page posts "initialload"
    EXPECT_EQ(Ask(*view, "calls"), "calls done");
    // "ECHO" with two arguments calls nothing; the unknown name shows a message box.
    EXPECT_EQ(callback.echoes, (std::vector<std::string>{"one", "four"}));
    EXPECT_EQ(messages, (std::vector<std::string>{"Unknown host function: NoSuchOperation"}));
}

// The printing page's MinimizeApplication frees the very view whose message called it.
TEST_F(WebViewWrapperTest, AnOperationMayFreeTheViewThatCalledIt) {
    auto view = OpenTestPage();
    callback.onMinimize = [&] { view.reset(); };
    // The raw pointer is only used to send the command. Once the callback has reset the view it
    // dangles, so later checks look at the unique_ptr and the callback alone.
    auto* raw = view.get();
    raw->Broadcast("minimize-then-echo");
    ASSERT_TRUE(RunUntil(*io_, [&] { return view == nullptr; }));
    // Gives an echo from a page that is still alive time to arrive; without this wait the check
    // below would pass too early.
    RunFor(*io_, std::chrono::milliseconds(300));
    EXPECT_TRUE(callback.echoes.empty());  // the page went with its view
}

TEST_F(WebViewWrapperTest, CommitsEventsAndConsoleLinesReachThePageInOrderAndShape) {
    auto view = OpenTestPage();
    // Turned on before the first commit, so that the buffer compared at the end holds all four.
    view->SetUseCommitsBuffer(true);
    view->CommitState("SetRemote");
    view->CommitState("SetAppVersion", "1.2.3");
    view->CommitState("LoadConfig", Json{{"remote_hosts", Json::array({{{"name", "P1"}, {"ip", "127.0.0.2"}}})}});
    view->CommitState("Jobs", Json::array({1, "two"}));
    view->Broadcast("error");
    view->Broadcast("PDF_SetPage", 2LL);
    view->ConsoleLog("Printing page 1");
    view->SetSimpleMessagesMode(true);
    view->Broadcast("pdfDone", "ignored in simple mode");
    view->Broadcast("PDF_SetPage", 3LL);  // integers keep the event form
    view->SetSimpleMessagesMode(false);

    // Nine messages are expected: four commits, the "error" event, the first page number, the log
    // line, and two sent around simple mode. The log line is therefore at index 6.
    Json received = Json::parse(Ask(*view, "report"));
    ASSERT_EQ(received.size(), 9u);
    const std::string logLine = received[6].value("_log", "");
    EXPECT_TRUE(std::regex_match(logLine, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z: Printing page 1)")))
        << logLine;
    // The time differs on each run, so once its shape is checked it is replaced by a fixed word
    // and the whole list can be compared as text. The ordered JSON type keeps the keys in the
    // order they were added, which makes that comparison exact.
    received[6]["_log"] = "stamp";
    EXPECT_EQ(received.dump(),
              R"([{"_commit":"SetRemote"},{"_commit":"SetAppVersion","_value":"1.2.3"},)"
              R"({"_commit":"LoadConfig","_value":{"remote_hosts":[{"name":"P1","ip":"127.0.0.2"}]}},)"
              R"({"_commit":"Jobs","_value":[1,"two"]},{"_event":"error","_value":""},)"
              R"({"_event":"PDF_SetPage","_value":2},{"_log":"stamp"},"pdfDone",{"_event":"PDF_SetPage","_value":3}])");
    // The buffer keeps commits only, no events or log lines. A commit without a value is stored as
    // an empty string here, although its message to the page leaves "_value" out.
    EXPECT_EQ(
        view->GetCommitsBuffer().dump(),
        R"({"SetRemote":"","SetAppVersion":"1.2.3","LoadConfig":{"remote_hosts":[{"name":"P1","ip":"127.0.0.2"}]},"Jobs":[1,"two"]})");
}

TEST_F(WebViewWrapperTest, ConsoleLinesAreCopiedToTheLogFileOnceLoggingIsOn) {
    TempFolder out;
    auto view = OpenTestPage();
    view->ConsoleLog("before logging");
    view->EnableLogging(out.Path() / "console.log");
    view->ConsoleLog("Printing page 1");
    view->ConsoleLog("Merging page 2");
    std::string content;
    // The file is read again on each round until both lines are there. Each line ends in a
    // carriage return with no line feed, so these are what is counted.
    ASSERT_TRUE(RunUntil(*io_, [&] {
        content = ReadFile(out.Path() / "console.log");
        return std::count(content.begin(), content.end(), '\r') == 2;
    }));
    // The pattern has to match the whole file, so it would also fail if the line written before
    // logging was turned on had been copied.
    EXPECT_TRUE(std::regex_match(content, std::regex(R"([-0-9T:.]+Z: Printing page 1\r[-0-9T:.]+Z: Merging page 2\r)")))
        << content;
}

TEST_F(WebViewWrapperTest, MessageBoxesAppearAsAModalDialogInThePage) {
    // Without a sink the message is shown in the page itself, which is what this case needs.
    auto view = OpenTestPage(/*keepMessagesInPage=*/true);
    view->ShowMessage("Error saving config: disk full");
    EXPECT_EQ(Ask(*view, "check-dialog"), "Error saving config: disk full");

    bool written = false, done = false;
    const auto shot = ArtifactDir() / "webview-test-page-with-message-box.png";
    // The two flags keep a failed capture apart from one that never answers: the wait is for
    // "done", and "written" is checked afterwards.
    view->CaptureScreenshot(shot, [&](bool ok) { written = ok, done = true; });
    ASSERT_TRUE(RunUntil(*io_, [&] { return done; }));
    EXPECT_TRUE(written);
    // A PNG file starts with the byte 0x89 followed by the letters PNG.
    EXPECT_EQ(ReadFile(shot).substr(0, 4), "\x89PNG");
}

TEST_F(WebViewWrapperTest, ImagesCarryTheCouchAccountOnlyToAllowedCouchServers) {
    // The first two servers use the same port, so the port alone cannot explain why only the first
    // one receives the account.
    RecordingHttpServer press(5984), stranger(5984), otherPort(0);
    auto view = OpenTestPage();
    view->SetPressHosts({press.Address()});
    const Json images = {press.Url("/morvena-jobs/job1/thumb.png"), stranger.Url("/db/doc/stranger.png"),
                         otherPort.Url("/db/doc/other-port.png")};
    Json loaded = Json::parse(Ask(*view, "load-images", images.dump()));
    // All three images have to load, so a missing account below cannot be due to a request that
    // was never answered.
    for (const auto& image : loaded) EXPECT_TRUE(image["loaded"].get<bool>()) << image.dump();

    // The value is the Base64 form of user, colon and password as set in SetUpTestSuite; "-"
    // stands for a request without the header.
    EXPECT_EQ(press.AuthorizationOf("/morvena-jobs/job1/thumb.png"), "Basic cmVwb3J0OnMzY3JldDpwdw==");
    EXPECT_EQ(stranger.AuthorizationOf("/db/doc/stranger.png"), "-");
    EXPECT_EQ(otherPort.AuthorizationOf("/db/doc/other-port.png"), "-");

    // Only images: a script's request to the same server gets no credentials.
    Ask(*view, "fetch", Json::array({press.Url("/db/doc/data.json")}).dump());
    EXPECT_EQ(press.AuthorizationOf("/db/doc/data.json"), "-");
}

TEST_F(WebViewWrapperTest, PagesCannotOpenNewWindows) {
    auto view = OpenTestPage();
    EXPECT_EQ(Ask(*view, "open-windows"), R"({"openResult":"null"})");
    // Leaves time for a window that opens late to show up in the list of targets below.
    RunFor(*io_, std::chrono::milliseconds(500));

    bool answered = false;
    Json pages = Json::array();
    loader_->BrowserFor(ViewKind::Visible)
        .Connection()
        .Send("Target.getTargets", Json::object(), [&](const detail::CommandReply& reply) {
            for (const auto& info : reply.result.value("targetInfos", Json::array()))
                if (info.value("type", "") == "page") pages.push_back(info);
            answered = true;
        });
    ASSERT_TRUE(RunUntil(*io_, [&] { return answered; }));
    // No remaining page may have been opened by another page or show one of the addresses marked
    // "#from-".
    for (const auto& page : pages) {
        EXPECT_EQ(page.value("openerId", ""), "") << page.dump();
        EXPECT_EQ(page.value("url", "").find("#from-"), std::string::npos) << page.dump();
    }
}

// The browser's page targets as it reports them now.
Json PageTargets(asio::io_context& io, detail::ChromiumBrowser& browser) {
    // The reply arrives only while the io context runs, so this function runs it until then.
    // Callers also use it inside a RunUntil condition, which means the context is run from within
    // another wait.
    bool answered = false;
    Json pages = Json::array();
    browser.Connection().Send("Target.getTargets", Json::object(), [&](const detail::CommandReply& reply) {
        for (const auto& info : reply.result.value("targetInfos", Json::array()))
            if (info.value("type", "") == "page") pages.push_back(info);
        answered = true;
    });
    EXPECT_TRUE(RunUntil(io, [&] { return answered; }));
    return pages;
}

bool HasPage(const Json& pages, const std::string& targetId) {
    // Each entry needs a "targetId": reading a missing key from a constant JSON object is not
    // allowed in this library and does not give null.
    return std::any_of(pages.begin(), pages.end(), [&](const Json& page) { return page["targetId"] == targetId; });
}

// A page opened from outside the views, as the browser opens a dropped link or as a debugging
// client would; answers its target id.
std::string OpenStrangerPage(asio::io_context& io, detail::ChromiumBrowser& browser, const std::string& url) {
    std::string targetId;
    bool answered = false;
    browser.Connection().Send("Target.createTarget", {{"url", url}}, [&](const detail::CommandReply& reply) {
        // Stays empty if the browser refuses to create the page, which the caller can test for.
        targetId = reply.result.value("targetId", "");
        answered = true;
    });
    EXPECT_TRUE(RunUntil(io, [&] { return answered; }));
    return targetId;
}

// Drags `items` (mime type to data) onto the page at (x, y) and drops them there.
void DropOnto(asio::io_context& io, detail::ChromiumBrowser& browser, const std::string& pageTarget, int x, int y,
              const Json& items) {
    // The page gets a second DevTools session just for the drag, separate from the one its view
    // uses. The flat form lets that session share the browser's connection, told apart by its id.
    std::string sessionId;
    browser.Connection().Send(
        "Target.attachToTarget", {{"targetId", pageTarget}, {"flatten", true}},
        [&](const detail::CommandReply& reply) { sessionId = reply.result.value("sessionId", ""); });
    ASSERT_TRUE(RunUntil(io, [&] { return !sessionId.empty(); }));
    detail::DevToolsSession session(browser.Connection(), sessionId, pageTarget);
    int answered = 0;
    // A drop only counts after the drag has entered and moved over the page, so the three events
    // are sent in this order. All replies are awaited before the session is detached.
    for (const char* type : {"dragEnter", "dragOver", "drop"}) {
        session.Send(
            "Input.dispatchDragEvent",
            {{"type", type}, {"x", x}, {"y", y}, {"data", {{"items", items}, {"dragOperationsMask", 1 | 2 | 16}}}},
            [&](const detail::CommandReply&) { ++answered; });
    }
    ASSERT_TRUE(RunUntil(io, [&] { return answered == 3; }));
    bool detached = false;
    browser.Connection().Send("Target.detachFromTarget", {{"sessionId", sessionId}},
                              [&](const detail::CommandReply&) { detached = true; });
    ASSERT_TRUE(RunUntil(io, [&] { return detached; }));
}

TEST_F(WebViewWrapperTest, NewWindowsAreClosedAtOnceWhateverOpensThem) {
    auto view = OpenTestPage();
    auto& browser = loader_->BrowserFor(ViewKind::Visible);
    Json pages;
    // The browser is shared with earlier cases, whose pages may still be closing. Only when a
    // single page is left is it certain to be this view's, and its id can be taken.
    ASSERT_TRUE(RunUntil(*io_, [&] {
        pages = PageTargets(*io_, browser);
        return pages.size() == 1;  // the pages of earlier views are gone
    })) << pages.dump();
    const std::string viewPage = pages[0].value("targetId", "");

    // Opened from outside the views: closed at once, the view's page stays.
    const std::string stranger = OpenStrangerPage(*io_, browser, TestPageAddress() + "#stranger");
    ASSERT_FALSE(stranger.empty());
    EXPECT_TRUE(RunUntil(*io_, [&] { return !HasPage(PageTargets(*io_, browser), stranger); }))
        << "a page opened from outside is still open";

    // A dropped link opens nothing and leaves the page where it is; dropped text lands in a field.
    const Json link = Json::array({{{"mimeType", "text/uri-list"}, {"data", TestPageAddress() + "#dropped"}},
                                   {{"mimeType", "text/plain"}, {"data", TestPageAddress() + "#dropped"}}});
    // The points depend on the layout of the test page: the second one has to hit the text field
    // whose content "where" reports. Had the link been followed, the address would end in
    // "#dropped".
    DropOnto(*io_, browser, viewPage, 40, 120, link);
    DropOnto(*io_, browser, viewPage, 60, 315, Json::array({{{"mimeType", "text/plain"}, {"data", "P-1042"}}}));
    EXPECT_EQ(Json::parse(Ask(*view, "where")), (Json{{"address", TestPageAddress()}, {"field", "P-1042"}}));
    EXPECT_TRUE(RunUntil(*io_, [&] {
        pages = PageTargets(*io_, browser);
        return pages.size() == 1 && pages[0]["targetId"] == viewPage;
    })) << pages.dump();

    // A view opened while a stranger appears keeps its page; the stranger goes.
    RecordingCallback secondCallback;
    // It has its own callback, so its first load can be told from that of the view opened above.
    TWebViewWrapper second(*io_, *loader_, secondCallback, TestPageAddress(), "");
    second.SetHasParentToFree(true);
    second.Initialize(false);
    // Opened right after Initialize, before the second view has reported its load, so the browser
    // has to tell the view's new page from the stranger's.
    const std::string another = OpenStrangerPage(*io_, browser, TestPageAddress() + "#another");
    ASSERT_TRUE(RunUntil(*io_, [&] { return secondCallback.initialLoads == 1; })) << "the second view lost its page";
    EXPECT_TRUE(RunUntil(*io_, [&] { return !HasPage(PageTargets(*io_, browser), another); }));
    // What remains is one page for each of the two views.
    EXPECT_EQ(PageTargets(*io_, browser).size(), 2u);
}

TEST_F(WebViewWrapperTest, ServesAFolderUnderAHostNameAndRefusesPathsOutsideIt) {
    TempFolder root;
    root.Write("printout/hello.txt", "hello from the printout folder");
    // Stored without an extension, so the name says nothing about it being an image.
    root.Write("printout/company_logo", ReadFile(SourceDir() / "tests" / "webview" / "pages" / "logo.png"));
    root.Write("secret.txt", "outside");
    auto view = OpenTestPage();
    view->RegisterHostNameMapping("Resources", (root.Path() / "printout").string());

    ::testing::internal::CaptureStderr();
    // Answers come back in the order of the addresses: plain, other scheme and capitals, outside
    // the folder, missing.
    Json fetched = Json::parse(Ask(*view, "fetch",
                                   Json::array({"http://resources/hello.txt", "https://RESOURCES/hello.txt",
                                                "http://resources/..%2Fsecret.txt", "http://resources/missing.txt"})
                                       .dump()));
    Json logo = Json::parse(Ask(*view, "load-images", Json::array({"http://resources/company_logo"}).dump()));
    // The browser reports failed loads as separate events that may come after the page's answer,
    // so they get a moment before the capture of stderr ends.
    RunFor(*io_, std::chrono::milliseconds(200));
    const std::string log = ::testing::internal::GetCapturedStderr();

    ASSERT_EQ(fetched.size(), 4u);
    EXPECT_EQ(fetched[0]["status"], 200);
    EXPECT_EQ(fetched[0]["text"], "hello from the printout folder");
    EXPECT_EQ(fetched[1]["status"], 200);
    EXPECT_EQ(fetched[2]["status"], 403);
    EXPECT_EQ(fetched[2]["text"], "");
    EXPECT_EQ(fetched[3]["status"], 404);
    EXPECT_TRUE(logo[0]["loaded"].get<bool>());
    // The browser's own log (the failed loads) reaches the debugger output.
    EXPECT_NE(log.find("Log.entryAdded event received with this parameter : "), std::string::npos) << log;
}

TEST_F(WebViewWrapperTest, ZoomAppliesToThePageAndToEveryLaterDocument) {
    auto view = OpenTestPage();
    EXPECT_EQ(Ask(*view, "zoom"), "1");
    view->SetZoom(1.5);
    EXPECT_EQ(Ask(*view, "zoom"), "1.5");
    view->NavigateToPage();
    // Waits for the second load, so the zoom is asked of the new document and not of the one being
    // replaced.
    ASSERT_TRUE(RunUntil(*io_, [&] { return callback.initialLoads == 2; }));
    EXPECT_EQ(Ask(*view, "zoom"), "1.5");
}

TEST_F(WebViewWrapperTest, FullScreenPlacementSizesTheWindowOnTheChosenMonitor) {
    auto view = OpenTestPage();
    view->SetFullScreen(5, 700, 500);  // no monitor 5: monitor 0, with the fixed size
    std::string size;
    // The window changes size some time after the call, so the page is asked again until it
    // reports the new size.
    ASSERT_TRUE(RunUntil(*io_, [&] {
        size = Ask(*view, "window-size");
        return size == R"({"width":700,"height":500})";
    })) << size;
}

// Reads the page size in points from the output of the pdfinfo tool. If the tool or the file is
// missing, no line matches and the result is {0, 0}, which no expected size comes near.
std::pair<double, double> PdfPageSize(const std::filesystem::path& pdf) {
    std::string command = "pdfinfo '" + pdf.string() + "' 2>/dev/null";
    // The deleter closes the pipe on the early return too, and is not called if popen gave null.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    char line[512];
    while (pipe && fgets(line, sizeof line, pipe.get())) {
        // A space in the format matches any run of blanks, so the padding in the tool's output
        // does not matter.
        double width = 0, height = 0;
        if (std::sscanf(line, "Page size: %lf x %lf", &width, &height) == 2) return {width, height};
    }
    return {0, 0};
}

TEST_F(WebViewWrapperTest, PrintsThePageToAPdfOfTheGivenSizeAndThenCallsPrintComplete) {
    TempFolder out;
    auto view = OpenTestPage();
    struct Case {
        const char* name;
        TPageParams params;
        double widthPt, heightPt;
    };
    // Sizes are given in inches and checked in points, 72 to the inch: 8.5 x 72 = 612 and 11.69 x
    // 72 = 841.68. The third parameter varies but must not change the size of the page.
    const Case cases[] = {
        {"letter.pdf", {8.5, 11.0, 0.3937}, 612, 792},
        {"a4.pdf", {8.27, 11.69, 0.0}, 595.44, 841.68},
        {"a3-landscape.pdf", {16.54, 11.69, 0.5}, 1190.88, 841.68},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The completions are counted, so each round waits for its own print and does not see the
        // one before it.
        const int before = callback.printsComplete;
        view->PrintPDF((out.Path() / c.name).string(), c.params);
        ASSERT_TRUE(RunUntil(*io_, [&] { return callback.printsComplete > before; }));
        auto [width, height] = PdfPageSize(out.Path() / c.name);
        EXPECT_NEAR(width, c.widthPt, 1.0);
        EXPECT_NEAR(height, c.heightPt, 1.0);
    }
    // A print that cannot be written still ends with PrintComplete.
    const int before = callback.printsComplete;
    // The folder does not exist and must not be created. Completion still has to be reported, or a
    // caller waiting for it would wait forever.
    view->PrintPDF((out.Path() / "missing-folder" / "page_1.pdf").string(), {8.5, 11.0, 0.0});
    ASSERT_TRUE(RunUntil(*io_, [&] { return callback.printsComplete > before; }));
    EXPECT_FALSE(std::filesystem::exists(out.Path() / "missing-folder" / "page_1.pdf"));
}

TEST_F(WebViewWrapperTest, AViewCreatedWithoutNavigationStaysBlankUntilAskedToNavigate) {
    // OpenTestPage cannot be used here, since it waits for a load that must not happen yet.
    auto view = std::make_unique<TWebViewWrapper>(*io_, *loader_, callback, TestPageAddress(), "");
    view->SetHasParentToFree(true);
    view->MakeInvisible();
    view->Initialize(true);
    ASSERT_TRUE(RunUntil(*io_, [&] { return view->IsBrowserCreated(); }));
    EXPECT_EQ(callback.browserCreated, 1);
    // Without this pause the zero below would only show that no load had happened so far.
    RunFor(*io_, std::chrono::milliseconds(300));
    EXPECT_EQ(callback.initialLoads, 0);
    view->NavigateToPage();
    EXPECT_TRUE(RunUntil(*io_, [&] { return callback.initialLoads == 1; }));
}

// A loader of its own: the view is asked for while its browser is still starting.
TEST(WebViewLoader, AViewAskedForWhileTheBrowserStartsIsCreatedOnALaterPoll) {
    // The order of these locals matters: they are destroyed in reverse, so the view goes before
    // its callback and loader, and the loader before the profile folder and the io context.
    asio::io_context io;
    TempFolder profile("mv-webview-profile");
    WebViewLoaderOptions options;
    options.userDataFolder = profile.Path() / "MVReport";
    WebViewLoader loader(io, options);
    RecordingCallback callback;
    TWebViewWrapper view(io, loader, callback, TestPageAddress(), "");
    // Makes sure the case tests what it is meant to: the io context has not run yet, and the
    // browser must still be starting when the view is initialized.
    ASSERT_EQ(loader.BrowserFor(ViewKind::Visible).State(), detail::BrowserState::Starting);
    view.Initialize(false);
    EXPECT_FALSE(view.IsBrowserCreated());
    ASSERT_TRUE(RunUntil(io, [&] { return callback.initialLoads == 1; }));
    EXPECT_EQ(callback.browserCreated, 1);
}

TEST(WebViewLoader, ABrowserThatCannotStartIsReportedByTheView) {
    asio::io_context io;
    TempFolder profile("mv-webview-profile");
    WebViewLoaderOptions options;
    options.userDataFolder = profile.Path() / "MVReport";
    // The path lies in a folder that was just created, so no such program can exist there.
    options.chromiumPath = (profile.Path() / "no-such-browser").string();
    WebViewLoader loader(io, options);
    RecordingCallback callback;
    TWebViewWrapper view(io, loader, callback, TestPageAddress(), "");
    std::vector<std::string> messages;
    view.SetMessageSink([&](const std::string& text) { messages.push_back(text); });
    view.Initialize(false);
    // Checked without running the io context: the failure has to be reported during Initialize
    // itself, and only once.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].starts_with("Error loading webview2: cannot start the browser: ")) << messages[0];
    EXPECT_EQ(callback.browserCreated, 0);
}

// Hidden views run in the headless shell when it is installed, otherwise in the main browser
// program: with no usable main program, only the shell can start them.
TEST(WebViewLoader, HiddenViewsRunInTheHeadlessShellWhenItIsThere) {
    for (const bool shellInstalled : {true, false}) {
        SCOPED_TRACE(shellInstalled ? "shell installed" : "no shell");
        asio::io_context io;
        TempFolder profile("mv-webview-profile");
        WebViewLoaderOptions options;
        options.userDataFolder = profile.Path() / "MVReport";
        // The main program is unusable in both rounds, so a page that loads must have come from
        // the shell. In the first round the shell's path keeps its default value, in the second it
        // is made unusable too.
        options.chromiumPath = (profile.Path() / "no-such-browser").string();
        if (!shellInstalled) options.headlessShellPath = (profile.Path() / "no-such-shell").string();
        // On a machine without the shell, the first round fails here with a clear message and not
        // later with a timeout.
        ASSERT_TRUE(!shellInstalled || ::access(options.headlessShellPath.c_str(), X_OK) == 0)
            << "the headless shell is not installed: " << options.headlessShellPath;
        WebViewLoader loader(io, options);
        RecordingCallback callback;
        TWebViewWrapper view(io, loader, callback, TestPageAddress(), "");
        std::vector<std::string> messages;
        view.SetMessageSink([&](const std::string& text) { messages.push_back(text); });
        // Has to come before Initialize, which starts the view in the browser meant for its kind.
        view.MakeInvisible();
        view.Initialize(false);
        if (shellInstalled) {
            EXPECT_TRUE(RunUntil(io, [&] { return callback.initialLoads == 1; }));
            EXPECT_TRUE(messages.empty());
        } else {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_TRUE(messages[0].starts_with("Error loading webview2: cannot start the browser: ")) << messages[0];
        }
    }
}

}  // namespace
}  // namespace mv::webview
