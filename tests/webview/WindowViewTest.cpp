// The main view as an application window on a display of its own (Xvfb), beside a hidden
// printing view in a headless browser. Skipped where Xvfb is not installed.
#include "app/webview/WebViewWrapper.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "BrowserTestSupport.h"
#include "TempFolder.h"
#include "VirtualDisplay.h"
#include "app/webview/detail/ChildProcess.h"

namespace mv::webview {
namespace {

using namespace mv::webview::testing;
using Json = nlohmann::ordered_json;

TEST(WindowView, TheMainViewIsAnAppWindowAndPrintingUsesAHiddenHeadlessPage) {
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server could start";
    setenv("DISPLAY", display.Name().c_str(), 1);

    asio::io_context io;
    TempFolder profile("mv-webview-window");
    auto options = WebViewLoaderOptions::FromEnvironment(profile.Path() / "MVReport");
    ASSERT_FALSE(options.headless);
    WebViewLoader loader(io, options);

    RecordingCallback app, producer;
    TWebViewWrapper mainView(io, loader, app, TestPageAddress(), "");
    mainView.SetFullScreen(3, 1000, 0);  // one monitor: monitor 0, 1000 wide, the work area's height
    mainView.Initialize(false);
    ASSERT_TRUE(RunUntil(io, [&] { return app.initialLoads == 1; }));

    std::string size;
    ASSERT_TRUE(RunUntil(io, [&] {
        const auto before = app.reports.size();
        mainView.Broadcast("window-size");
        RunUntil(io, [&] { return app.reports.size() > before; });
        size = app.reports.back();
        return size == R"({"width":1000,"height":800})";
    })) << size;

    TWebViewWrapper printingView(io, loader, producer, TestPageAddress(), "");
    printingView.SetHasParentToFree(true);
    printingView.MakeInvisible();
    printingView.Initialize(true);
    ASSERT_TRUE(RunUntil(io, [&] { return printingView.IsBrowserCreated(); }));
    EXPECT_TRUE(loader.BrowserFor(ViewKind::Hidden).Headless());
    EXPECT_NE(&loader.BrowserFor(ViewKind::Hidden), &loader.BrowserFor(ViewKind::Visible));
    printingView.NavigateToPage();
    ASSERT_TRUE(RunUntil(io, [&] { return producer.initialLoads == 1; }));
    printingView.PrintPDF((profile.Path() / "page_1.pdf").string(), {8.5, 11.0, 0.5});
    ASSERT_TRUE(RunUntil(io, [&] { return producer.printsComplete == 1; }));
    EXPECT_EQ(ReadFile(profile.Path() / "page_1.pdf").substr(0, 5), "%PDF-");

    bool done = false;
    mainView.ShowMessage("Report saved");
    mainView.CaptureScreenshot(ArtifactDir() / "webview-app-window.png", [&](bool) { done = true; });
    ASSERT_TRUE(RunUntil(io, [&] { return done; }));
}

}  // namespace
}  // namespace mv::webview
