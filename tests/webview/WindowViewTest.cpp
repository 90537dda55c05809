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
#include "WindowManagerClose.h"
#include "app/webview/detail/ChildProcess.h"

namespace mv::webview {
namespace {

using namespace mv::webview::testing;
using Json = nlohmann::ordered_json;

// Runs both kinds of view from one loader: first the visible one, checked for size and window id,
// then the hidden one, checked for having no window and for writing a PDF. Each wait runs the io
// context through RunUntil, since the callbacks' counters change only as events are handled.
TEST(WindowView, TheMainViewIsAnAppWindowAndPrintingUsesAHiddenHeadlessPage) {
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server could start";
    // Set before the options are read from the environment and before a browser starts, so that
    // both see this display; the 1 replaces a DISPLAY that is already set.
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
    // The window may not have its final size at the first answer, so each try asks the page anew,
    // waits for one more report and compares the latest. Height 0 in SetFullScreen has to come
    // back as 800 here.
    ASSERT_TRUE(RunUntil(io, [&] {
        const auto before = app.reports.size();
        mainView.Broadcast("window-size");
        RunUntil(io, [&] { return app.reports.size() > before; });
        size = app.reports.back();
        return size == R"({"width":1000,"height":800})";
    })) << size;

    // The window's X11 id, which the program's dialogs are attached to.
    WindowManagerClose windows(display.Name());
    Window shown = 0;
    // The assignment inside the condition keeps the id that was found, so the comparison below
    // uses the same window that ended the wait.
    ASSERT_TRUE(RunUntil(io, [&] { return (shown = windows.FindClosableWindow()) != 0; }));
    EXPECT_EQ(mainView.WindowHandle(), shown);

    TWebViewWrapper printingView(io, loader, producer, TestPageAddress(), "");
    printingView.SetHasParentToFree(true);
    printingView.MakeInvisible();
    printingView.Initialize(true);
    // The browser exists before the page is loaded: this wait comes first, and only after
    // NavigateToPage is the producer's first load expected.
    ASSERT_TRUE(RunUntil(io, [&] { return printingView.IsBrowserCreated(); }));
    EXPECT_EQ(printingView.WindowHandle(), 0u) << "a hidden view has no window";
    EXPECT_TRUE(loader.BrowserFor(ViewKind::Hidden).Headless());
    // Compares addresses: the two kinds must be served by two separate browser objects, not one
    // that switches mode.
    EXPECT_NE(&loader.BrowserFor(ViewKind::Hidden), &loader.BrowserFor(ViewKind::Visible));
    printingView.NavigateToPage();
    ASSERT_TRUE(RunUntil(io, [&] { return producer.initialLoads == 1; }));
    printingView.PrintPDF((profile.Path() / "page_1.pdf").string(), {8.5, 11.0, 0.5});
    ASSERT_TRUE(RunUntil(io, [&] { return producer.printsComplete == 1; }));
    // A PDF file starts with these five characters, so this catches an empty file or one of
    // another format, though not wrong page content.
    EXPECT_EQ(ReadFile(profile.Path() / "page_1.pdf").substr(0, 5), "%PDF-");

    bool done = false;
    mainView.ShowMessage("Report saved");
    // The callback ignores its result, so the wait shows that the capture finished, not that it
    // succeeded.
    mainView.CaptureScreenshot(ArtifactDir() / "webview-app-window.png", [&](bool) { done = true; });
    ASSERT_TRUE(RunUntil(io, [&] { return done; }));
}

// The user clicks into the page (so that the browser lets the page be asked before it
// closes), then closes the window through the window manager.
TEST(WindowView, ClosingTheWindowAsksItsOwnerAndEitherStaysOrTellsThatItIsGone) {
    if (access(kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is not installed";
    // Each round builds its own display, profile, loader and view, so the closed window of one
    // can't affect the other. Locals are destroyed in reverse order, which ends the view before
    // the loader, io context and display it relies on.
    for (const bool keepOpen : {false, true}) {
        SCOPED_TRACE(keepOpen ? "the owner keeps the window" : "the owner lets it close");
        VirtualDisplay display;
        ASSERT_FALSE(display.Name().empty()) << "no X server could start";
        setenv("DISPLAY", display.Name().c_str(), 1);
        asio::io_context io;
        TempFolder profile("mv-webview-close");
        WebViewLoader loader(io, WebViewLoaderOptions::FromEnvironment(profile.Path() / "MVReport"));
        RecordingCallback app;
        TWebViewWrapper mainView(io, loader, app, TestPageAddress(), "");
        int asked = 0, closed = 0;
        // The first callback counts the question and then, through the comma operator, returns
        // keepOpen: true keeps the window, false lets it close. The second counts the notice that
        // the window is gone.
        mainView.OnWindowClose([&] { return ++asked, keepOpen; }, [&] { ++closed; });
        mainView.Initialize(false);
        ASSERT_TRUE(RunUntil(io, [&] { return app.initialLoads == 1; }));

        WindowManagerClose windowManager(display.Name());
        Window window = 0;
        ASSERT_TRUE(RunUntil(io, [&] { return (window = windowManager.FindClosableWindow()) != 0; }));
        // A click may land before the page can take it, so click and question are repeated until
        // the page's latest report is "true". Closing earlier could skip the question that the
        // test counts.
        ASSERT_TRUE(RunUntil(io, [&] {
            detail::ChildProcess::Spawn({"/usr/bin/xdotool", "mousemove", "200", "400", "click", "1"}, {})
                .Finish(std::chrono::seconds(5));
            mainView.Broadcast("activated");
            const auto before = app.reports.size();
            RunUntil(io, [&] { return app.reports.size() > before; });
            return app.reports.back() == "true";
        }));

        windowManager.Close(window);
        ASSERT_TRUE(RunUntil(io, [&] { return asked == 1; }));
        if (keepOpen) {
            // An answer to a new question shows that the page still runs after the refusal, and
            // gives a wrongful close time to show up before the two checks below.
            const auto before = app.reports.size();
            mainView.Broadcast("window-size");
            ASSERT_TRUE(RunUntil(io, [&] { return app.reports.size() > before; }));
            EXPECT_TRUE(windowManager.Exists(window));
            EXPECT_EQ(closed, 0);
        } else {
            ASSERT_TRUE(RunUntil(io, [&] { return closed == 1; }));
            // The owner's notice and the window's removal from the X server are separate events,
            // so the removal is polled for rather than checked once.
            EXPECT_TRUE(RunUntil(io, [&] { return !windowManager.Exists(window); }));
        }
    }
}

}  // namespace
}  // namespace mv::webview
