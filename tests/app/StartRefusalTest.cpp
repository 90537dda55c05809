// A start that is refused ends with its reason in a message box when there is a display.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/webview/TempFolder.h"
#include "tests/webview/VirtualDisplay.h"

namespace mv {
namespace {

using webview::testing::ReadFile;
using webview::testing::TempFolder;

constexpr const char* kZenity = "/usr/bin/zenity";
constexpr const char* kXdotool = "/usr/bin/xdotool";
constexpr const char* kBoxTitle = "MorvenaReport";

// Starts the program with only the given environment.
pid_t StartProgram(const std::vector<std::string>& environment) {
    std::vector<char*> envp;
    for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        char* argv[] = {const_cast<char*>(MV_REPORT_PROGRAM), nullptr};
        execve(MV_REPORT_PROGRAM, argv, envp.data());
        _exit(127);
    }
    return child;
}

// The program's exit status (-1 when it did not exit by itself) once it has ended within the
// limit; nothing when it still runs.
std::optional<int> EndedWithin(pid_t child, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// The program's exit status once it has ended; -1 when it did not end in time (it is killed
// then) or did not exit by itself.
int AwaitProgram(pid_t child, std::chrono::seconds limit = std::chrono::seconds(120)) {
    if (std::optional<int> status = EndedWithin(child, limit)) return *status;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return -1;
}

// A profile folder that every account may change: the program refuses to keep its files there.
std::filesystem::path OpenFolder(const TempFolder& folder) {
    const auto shared = folder.Path() / "shared";
    std::filesystem::create_directory(shared);
    chmod(shared.c_str(), 0777);
    return shared;
}

std::vector<std::string> RefusedEnvironment(const TempFolder& folder, const std::string& path,
                                            const std::string& display) {
    return {"PATH=" + path,
            "HOME=" + folder.Path().string(),
            "ALLUSERSPROFILE=" + OpenFolder(folder).string(),
            "DISPLAY=" + display,
            "NO_AT_BRIDGE=1",
            "XDG_DOCUMENTS_DIR=" + (folder.Path() / "docs").string(),
            "MORVENA_SETTINGS=" + (folder.Path() / "none.ini").string()};
}

// The first line that xdotool writes on the display, within a minute.
std::string Xdotool(const std::string& display, const std::string& arguments) {
    const std::string command = "DISPLAY=" + display + " timeout 60 " + kXdotool + " " + arguments;
    FILE* output = popen(command.c_str(), "r");
    if (!output) return {};
    char line[256] = {};
    const bool read = fgets(line, sizeof line, output) != nullptr;
    pclose(output);
    std::string text = read ? line : "";
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

TEST(StartRefusal, ARefusedStartShowsItsReasonInAMessageBoxWhenThereIsADisplay) {
    TempFolder folder("mv-refused-start");
    const auto shared = OpenFolder(folder);
    // A stand-in for the desktop's dialog program: it writes down what it was asked to show.
    const auto bin = folder.Path() / "bin";
    const auto shown = folder.Path() / "shown.txt";
    const auto zenity = folder.Write("bin/zenity", "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + shown.string() + "'\n");
    chmod(zenity.c_str(), 0755);

    struct Case {
        const char* display;
        bool boxShown;
    } cases[] = {{":77", true}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        std::filesystem::remove(shown);
        EXPECT_EQ(AwaitProgram(StartProgram(RefusedEnvironment(folder, bin.string() + ":/usr/bin:/bin", c.display))),
                  1);
        ASSERT_EQ(std::filesystem::exists(shown), c.boxShown);
        if (!c.boxShown) continue;
        const std::string box = ReadFile(shown);
        EXPECT_NE(box.find("--error\n"), std::string::npos) << box;
        EXPECT_NE(box.find("--text=MVReport cannot start: "), std::string::npos) << box;
        EXPECT_NE(box.find(shared.string()), std::string::npos) << "the box names the refused folder: " << box;
    }
}

// The desktop's own dialog program on an X server of its own: the box stays on the screen, and
// the program with it, until the box is closed.
TEST(StartRefusal, TheMessageBoxStaysOnTheScreenUntilItIsClosed) {
    if (access(webview::testing::kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access(kZenity, X_OK), 0) << "zenity is not installed";
    ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is not installed";
    webview::testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server could start";
    TempFolder folder("mv-refused-start");
    const pid_t program = StartProgram(RefusedEnvironment(folder, "/usr/bin:/bin", display.Name()));
    const std::string box =
        Xdotool(display.Name(), "search --sync --onlyvisible --name '^" + std::string(kBoxTitle) + "$'");
    EXPECT_FALSE(box.empty()) << "no message box was shown";
    EXPECT_FALSE(EndedWithin(program, std::chrono::milliseconds(0))) << "the program ended before its box was closed";
    // Its OK button, as a person presses it; keys that got lost are pressed again.
    std::optional<int> status;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!box.empty() && !status && std::chrono::steady_clock::now() < deadline) {
        Xdotool(display.Name(), "windowfocus --sync " + box);
        Xdotool(display.Name(), "key Return");
        status = EndedWithin(program, std::chrono::seconds(5));
    }
    EXPECT_EQ(status ? *status : AwaitProgram(program, std::chrono::seconds(1)), 1)
        << "the program ends once the box is closed";
}

}  // namespace
}  // namespace mv
