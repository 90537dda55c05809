#include "app/webview/FileDialogs.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <chrono>
#include <poll.h>

#include "TempFolder.h"
#include "VirtualDisplay.h"
#include "app/webview/detail/ChildProcess.h"

namespace mv::webview {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;

// A stand-in for the desktop's dialog program: prints its answer and its complaint and exits
// with a status.
DialogTool FakeTool(const TempFolder& folder, const std::string& answer, int status,
                    const std::string& complaint = "") {
    auto script = folder.Write("zenity", "#!/bin/sh\nprintf '%s\\n' '" + answer + "'\nprintf '%s\\n' '" + complaint +
                                             "' >&2\nexit " + std::to_string(status) + "\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return {DialogTool::Kind::Zenity, script.string()};
}

// Opens a dialog; `answer` is filled on the loop, never inside the call.
void Open(IFileDialogs& dialogs, bool folder, std::optional<DialogOutcome>& answer) {
    auto take = [&answer](DialogOutcome outcome) { answer = std::move(outcome); };
    if (folder) dialogs.PickFolder(take);
    else dialogs.PickSaveFile(SaveFileRequest{"Job 12"}, take);
    EXPECT_FALSE(answer.has_value());
}

DialogOutcome Ask(IFileDialogs& dialogs, asio::io_context& io, bool folder) {
    std::optional<DialogOutcome> answer;
    Open(dialogs, folder, answer);
    io.run();
    return answer.value_or(DialogOutcome{std::string("no answer"), true});
}

TEST(DesktopFileDialogs, ReadTheDesktopDialogsAnswer) {
    TempFolder folder;
    asio::io_context io;
    struct Case {
        const char* answer;
        int status;
        const char* complaint;
        bool pickFolder;
        DialogOutcome expected;
    };
    const std::string existing = folder.Path().string();
    const Case cases[] = {
        {"/home/op/report.pdf", 0, "", false, DialogOutcome::Chosen("/home/op/report.pdf")},
        {"/home/op/report", 0, "", false, DialogOutcome::Chosen("/home/op/report.pdf")},  // the extension is added
        {"/home/op/report.pdf", 1, "Gtk-Message: mapped without a transient parent", false, DialogOutcome::Cancelled()},
        {"", 0, "", false, DialogOutcome::Cancelled()},
        {existing.c_str(), 0, "", true, DialogOutcome::Chosen(existing)},
        {"/no/such/folder", 0, "", true, DialogOutcome::Cancelled()},  // a folder must exist
        // The dialog program could not show anything.
        {"", 1, "(zenity:42): Gtk-WARNING **: cannot open display: :9", false, DialogOutcome::NotShown()},
        {"", 1, "(zenity:42): Gtk-WARNING **: cannot open display: :9", true, DialogOutcome::NotShown()},
        {"", 255, "", false, DialogOutcome::NotShown()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " / " + std::to_string(c.status) + " / " + c.complaint);
        DesktopFileDialogs dialogs(io, FakeTool(folder, c.answer, c.status, c.complaint));
        EXPECT_EQ(Ask(dialogs, io, c.pickFolder), c.expected);
        io.restart();
    }
}

TEST(DesktopFileDialogs, WithoutADesktopNoDialogIsShown) {
    asio::io_context io;
    DesktopFileDialogs dialogs(io, DialogTool{});
    EXPECT_EQ(Ask(dialogs, io, false), DialogOutcome::NotShown());
    io.restart();
    EXPECT_EQ(Ask(dialogs, io, true), DialogOutcome::NotShown());
}

TEST(DialogTool, BuildsTheDialogCommands) {
    const DialogTool zenity{DialogTool::Kind::Zenity, "/usr/bin/zenity"};
    EXPECT_EQ(zenity.SaveCommand(SaveFileRequest{"Job 12"}),
              (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--save", "--filename=Job 12.pdf",
                                        "--file-filter=*.pdf", "--confirm-overwrite"}));
    EXPECT_EQ(zenity.FolderCommand(), (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--directory"}));
    const DialogTool kdialog{DialogTool::Kind::KDialog, "/usr/bin/kdialog"};
    EXPECT_EQ(kdialog.SaveCommand(SaveFileRequest{"a.pdf"}),
              (std::vector<std::string>{"/usr/bin/kdialog", "--getsavefilename", "a.pdf", "*.pdf"}));
    EXPECT_EQ(kdialog.FolderCommand(), (std::vector<std::string>{"/usr/bin/kdialog", "--getexistingdirectory"}));
}

// ---- The real dialog program on a display of its own ----

constexpr const char* kXdotool = "/usr/bin/xdotool";

// Runs a short command and answers its standard output; gives up after ten seconds.
std::string Output(const std::vector<std::string>& command) {
    detail::Pipe pipe = detail::Pipe::Open();
    detail::ChildProcess process = detail::ChildProcess::Spawn(command, {{1, pipe.writeEnd}});
    detail::CloseFd(pipe.writeEnd);
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    pollfd ready{pipe.readEnd, POLLIN, 0};
    while (std::chrono::steady_clock::now() < deadline && poll(&ready, 1, 100) >= 0) {
        if (ready.revents == 0) continue;
        char buffer[1024];
        const ssize_t count = read(pipe.readEnd, buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<std::size_t>(count));
    }
    detail::CloseFd(pipe.readEnd);
    process.Finish(2s);
    return text.substr(0, text.find('\n'));
}

// Answers the dialog on the screen as a person would: focuses its window, selects the name
// field (`selectKey`), types the path and presses Enter; again while no answer has come, as
// a dialog still building itself drops early keys.
void AnswerDialog(asio::io_context& io, const std::optional<DialogOutcome>& answer, const std::string& selectKey,
                  const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        io.run_for(100ms);
        const std::string window = Output({kXdotool, "search", "--onlyvisible", "--class", "zenity"});
        if (window.empty()) continue;
        Output({kXdotool, "windowfocus", window});
        Output({kXdotool, "key", "--clearmodifiers", selectKey});
        Output({kXdotool, "type", "--delay", "5", path});
        Output({kXdotool, "key", "Return"});
        const auto attempt = std::chrono::steady_clock::now() + 5s;
        while (!answer && std::chrono::steady_clock::now() < attempt) io.run_for(50ms);
    }
}

TEST(DesktopFileDialogs, TheDesktopsDialogIsShownAndItsAnswerTaken) {
    if (access(testing::kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is not installed";
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server could start";
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);            // no accessibility bus to wait for
    setenv("GSETTINGS_BACKEND", "memory", 1);  // no settings daemon to complain about
    const DialogTool tool = DialogTool::Find();
    ASSERT_EQ(tool.kind, DialogTool::Kind::Zenity) << "zenity is not installed";

    TempFolder folder("mv-dialogs");
    const std::string target = (folder.Path() / "chosen report.pdf").string();
    const std::string picked = (folder.Path() / "picked folder").string();
    std::filesystem::create_directory(picked);
    struct Case {
        bool pickFolder;
        const char* selectKey;
        std::string typed;
    } cases[] = {{false, "ctrl+a", target}, {true, "ctrl+l", picked}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        asio::io_context io;
        DesktopFileDialogs dialogs(io, tool);
        std::optional<DialogOutcome> answer;
        Open(dialogs, c.pickFolder, answer);
        AnswerDialog(io, answer, c.selectKey, c.typed);
        ASSERT_TRUE(answer.has_value()) << "the dialog was not answered";
        EXPECT_EQ(*answer, DialogOutcome::Chosen(c.typed));
    }
}

}  // namespace
}  // namespace mv::webview
