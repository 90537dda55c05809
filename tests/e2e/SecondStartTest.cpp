// Starting the report program while it runs: the later start of the same account on the same
// data folder ends within seconds, before it starts a browser, and leaves the running program
// as it was; a start on another data folder runs beside it. Both are real processes of the
// program.

#include <gtest/gtest.h>

#include "app/webview/detail/ChildProcess.h"
#include "tests/e2e/ReportInstallation.h"
#include "tests/webview/VirtualDisplay.h"
// Xlib's macros (None…) come after gtest's names.
#include "tests/webview/WindowManagerClose.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mv::e2e {
namespace {

using namespace std::chrono_literals;
using webview::detail::ChildProcess;
using webview::detail::CloseFd;
using webview::detail::Pipe;

// The program with its error output read by the test.
class RunningProgram {
public:
    RunningProgram() {
        Pipe errors = Pipe::Open();
        process_ = ChildProcess::Spawn({MV_REPORT_EXECUTABLE}, {{2, errors.writeEnd}});
        CloseFd(errors.writeEnd);
        errors_ = errors.readEnd;
    }
    ~RunningProgram() {
        if (process_.Running()) ::kill(process_.Pid(), SIGTERM);
        process_.Finish(30s);
        CloseFd(errors_);
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // Reads the error output until it holds `text` or the output ends; false after `limit`.
    bool SaysWithin(const std::string& text, std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (said_.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd ready{errors_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t count = ::read(errors_, buffer, sizeof buffer);
            if (count <= 0) break;
            said_.append(buffer, static_cast<std::size_t>(count));
        }
        return said_.find(text) != std::string::npos;
    }

    // Not ended and not waiting to be reaped.
    bool StillRunning() const {
        std::ifstream stat("/proc/" + std::to_string(process_.Pid()) + "/stat");
        std::string pid, name, state;
        stat >> pid >> name >> state;
        return stat && state != "Z";
    }

    // The exit status once it ended by itself within `limit`; killed (a signal status) after it.
    int EndWithin(std::chrono::milliseconds limit) { return process_.Finish(limit); }
    void Stop() { ::kill(process_.Pid(), SIGTERM); }
    const std::string& Said() const { return said_; }

private:
    ChildProcess process_;
    int errors_ = -1;
    std::string said_;
};

constexpr const char* kShowing = "MorvenaReport: showing ";

struct SecondStart {
    const char* name;
    bool display;
    bool otherDataFolder;
};

const SecondStart kStarts[] = {
    {"no display: the later start says that the program runs and fails", false, false},
    {"a display: the running window comes to the front and the later start ends", true, false},
    {"another data folder: both run", false, true},
};

// The account's runtime folder, where the starts find each other's locks: one for the whole
// test, so that only the data folder tells two starts apart.
class RuntimeFolder {
public:
    RuntimeFolder() {
        std::filesystem::permissions(folder_.Path(), std::filesystem::perms::owner_all);
        if (const char* value = std::getenv("XDG_RUNTIME_DIR")) kept_ = value;
        setenv("XDG_RUNTIME_DIR", folder_.Path().c_str(), 1);
    }
    ~RuntimeFolder() {
        if (kept_) setenv("XDG_RUNTIME_DIR", kept_->c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }

private:
    test::TempDir folder_{"mv-runtime"};
    std::optional<std::string> kept_;
};

TEST(SecondStart, EndsWithinSecondsAndLeavesTheRunningProgramAsItWas) {
    const RuntimeFolder runtime;
    for (const auto& start : kStarts) {
        SCOPED_TRACE(start.name);
        if (start.display && access(webview::testing::kXvfb, X_OK) != 0) {
            std::cerr << "skipped without Xvfb: " << start.name << '\n';
            continue;
        }
        ReportInstallation installation(ReportInstallation::ConfigWithHost("127.0.0.1"));
        std::unique_ptr<webview::testing::VirtualDisplay> display;
        if (start.display) {
            display = std::make_unique<webview::testing::VirtualDisplay>();
            ASSERT_FALSE(display->Name().empty()) << "no X server could start";
            setenv("DISPLAY", display->Name().c_str(), 1);
        }
        RunningProgram first;
        ASSERT_TRUE(first.SaysWithin(kShowing, 120s)) << first.Said();
        Window window = 0;
        std::unique_ptr<webview::testing::WindowManagerClose> windows;
        if (display) {
            windows = std::make_unique<webview::testing::WindowManagerClose>(display->Name());
            const auto deadline = std::chrono::steady_clock::now() + 60s;
            while ((window = windows->FindClosableWindow()) == 0 && std::chrono::steady_clock::now() < deadline)
                usleep(50 * 1000);
            ASSERT_NE(window, 0u) << "the first start shows no window";
        }

        std::optional<ReportInstallation> other;
        if (start.otherDataFolder) other.emplace(ReportInstallation::ConfigWithHost("127.0.0.1"));
        RunningProgram second;
        if (start.otherDataFolder) {
            EXPECT_TRUE(second.SaysWithin(kShowing, 120s)) << second.Said();
            EXPECT_TRUE(second.StillRunning());
        } else {
            // Ends by itself; a start that lingered is killed, which is no exit.
            const int status = second.EndWithin(20s);
            ASSERT_TRUE(WIFEXITED(status)) << "the later start did not end: " << second.Said();
            second.SaysWithin("\n", 1s);
            EXPECT_NE(second.Said().find("is already running for this account"), std::string::npos) << second.Said();
            EXPECT_EQ(second.Said().find(kShowing), std::string::npos) << "it started a browser: " << second.Said();
            EXPECT_EQ(WEXITSTATUS(status), start.display ? 0 : 1) << second.Said();
            if (display) EXPECT_NE(second.Said().find("brought to the front"), std::string::npos) << second.Said();
        }

        EXPECT_TRUE(first.StillRunning()) << first.Said();
        if (windows) EXPECT_TRUE(windows->Exists(window));
        first.Stop();
        const int status = first.EndWithin(60s);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << first.Said();
        if (start.display) unsetenv("DISPLAY");
    }
}

}  // namespace
}  // namespace mv::e2e
