// The application object behind the real bridge: a page in headless Chromium calls its
// operations by name and receives its commits and events.

#include "tests/app/AppTestSupport.h"

#include "app/webview/WebViewLoader.h"
#include "app/webview/WebViewWrapper.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace mv::test {
namespace {

using namespace std::chrono_literals;

// The environment variable takes precedence over the path compiled in.
std::filesystem::path SourceDir() {
    const char* dir = std::getenv("MV_SOURCE_DIR");
    return dir ? dir : MV_TEST_SOURCE_DIR;
}

// Connects the application and a browser page on one main loop. The page answers a "test-report"
// broadcast by calling the TestReport operation with a JSON array of what it has received, and the
// fixture keeps each answer as text in reports.
class AppBrowserTest : public ::testing::Test {
protected:
    AppBrowserTest() {
        webview::WebViewLoaderOptions options;
        options.userDataFolder = profile.Path() / "MVReport";
        loader = std::make_unique<webview::WebViewLoader>(loop.Context(), options);
        under = std::make_unique<AppUnderTest>(loop, folders);
        // Published before the view is created, so the operation exists by the time the page can
        // call it.
        under->app->Operations().Publish("TestReport", [this](const std::string& text) { reports.push_back(text); });
        const std::string page = "file://" + (SourceDir() / "tests/app/data/app_test_page.html").string();
        chrome = std::make_unique<webview::TWebViewWrapper>(loop.Context(), *loader, *under->app, page, "");
        chrome->SetHasParentToFree(true);
        chrome->SetMessageSink([this](const std::string& text) { messages.push_back(text); });
        mainPage = std::make_unique<TWebViewMainPage>(*chrome);
        under->app->SetChrome(mainPage.get());
    }
    // Takes things down against the order of their making: the application first lets go of the
    // page object, then the view goes before the application and the loader it was built on.
    ~AppBrowserTest() override {
        under->app->SetChrome(nullptr);
        chrome.reset();
        under.reset();
        loader.reset();
    }

    // Waits until the page has received at least `count` messages; answers them all.
    Json ReceivedAtLeast(std::size_t count) {
        // Asks for a new report in each round until enough has arrived. When the time runs out it
        // returns the shorter list without failing, so callers must check the size themselves.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        Json received = Received();
        while (received.size() < count && std::chrono::steady_clock::now() < deadline) {
            loop.RunFor(200ms);
            received = Received();
        }
        return received;
    }

    // Everything the page received so far.
    Json Received() {
        // Remembering the count makes the wait end on a new report, not on one left from an
        // earlier call. Without an answer the test is marked failed and an empty array returned.
        const auto before = reports.size();
        chrome->Broadcast("test-report", "");
        EXPECT_TRUE(loop.RunUntil([&] { return reports.size() > before; }, 30s)) << "the page did not report";
        return reports.size() > before ? Json::parse(reports.back()) : Json::array();
    }

    // Members are destroyed in reverse order, so the loop and both folder fixtures outlive the
    // objects that use them.
    TempDir profile{"mv-app-browser"};
    tasks::MainLoop loop;
    AppFolderFixture folders;
    std::unique_ptr<webview::WebViewLoader> loader;
    std::unique_ptr<AppUnderTest> under;
    std::unique_ptr<webview::TWebViewWrapper> chrome;
    std::unique_ptr<TWebViewMainPage> mainPage;
    std::vector<std::string> reports;
    std::vector<std::string> messages;
};

TEST_F(AppBrowserTest, ThePageGetsTheProgramStateAndCallsOperationsByName) {
    chrome->Initialize(false);
    // Loading is started by the page itself, so the producer's first recorded call shows that the
    // page is up and its call has reached the application.
    ASSERT_TRUE(loop.RunUntil([&] { return under->producer && !under->producer->calls.empty(); }, 60s))
        << "the page did not call InitialLoad";
    Json received = ReceivedAtLeast(6);
    ASSERT_GE(received.size(), 6u) << "InitialLoad posted too little";
    std::vector<std::string> commits;
    // A message without a commit name yields an empty string, so an event among these six would
    // fail the comparison below, which also fixes their order.
    for (const auto& message : received) commits.push_back(message.value("_commit", ""));
    EXPECT_EQ(commits, (std::vector<std::string>{"SetAppVersion", "setLanguage", "LoadConfig", "InitializeSorting",
                                                 "SetRemote", "PDFPutSnapshot"}));
    EXPECT_TRUE(received[0]["_value"].is_string());
    EXPECT_EQ(received[1]["_value"]["language"], "English");
    EXPECT_EQ(received[2]["_value"]["pdf_config"].size(), 3u);
    // This value and the snapshot travel as JSON text inside the message, hence the comparison
    // with a string here and the second parse below.
    EXPECT_EQ(received[3]["_value"], R"({"field":"timestamp","direction":-1})");
    EXPECT_EQ(received[4]["_value"], "True");
    EXPECT_EQ(Json::parse(received[5]["_value"].get<std::string>())["windowWidth"], 1122);

    // The argument is itself a JSON text within JSON, so its quotes stay escaped inside the raw
    // string.
    chrome->Broadcast("test-call",
                      R"({"function": "ADDNEWPDF", "args": ["{\"originalName\": \"Daily\", \"name\": \"\"}"]})");
    chrome->Broadcast("test-call", R"({"function": "SetActiveMonitor", "args": ["abc", "two arguments"]})");
    chrome->Broadcast("test-call", R"({"function": "NoSuchOperation", "args": []})");
    // The six messages from loading plus two from ADDNEWPDF, a LoadConfig commit and a LoadPDF
    // event; the other two calls should add none.
    received = ReceivedAtLeast(8);
    ASSERT_GE(received.size(), 8u);
    EXPECT_EQ(received[6]["_commit"], "LoadConfig");
    EXPECT_EQ(received[6]["_value"]["pdf_config"].size(), 2u);
    EXPECT_EQ(received[7], (Json{{"_event", "LoadPDF"}, {"_value", R"({"index": "-1"})"}}));
    // ReceivedAtLeast may return more than was asked for, so the exact count needs its own check.
    EXPECT_EQ(received.size(), 8u) << "a call with two arguments calls nothing";
    // Comparing the whole list also shows that the call with two arguments left no message here.
    EXPECT_EQ(messages, (std::vector<std::string>{"Unknown host function: NoSuchOperation"}));
    EXPECT_EQ(under->app->Config().active_monitor, 1);
}

}  // namespace
}  // namespace mv::test
