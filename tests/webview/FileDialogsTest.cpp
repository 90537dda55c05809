#include "app/webview/FileDialogs.h"

#include <gtest/gtest.h>

#include <asio/io_context.hpp>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <poll.h>

#include "TempFolder.h"
#include "VirtualDisplay.h"
#include "app/webview/detail/ChildProcess.h"

#include <functional>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

enum class Dialog { Save, Folder, Image };

// Opens a dialog; `answer` is filled on the loop, never inside the call.
void Open(IFileDialogs& dialogs, Dialog dialog, std::optional<DialogOutcome>& answer) {
    auto take = [&answer](DialogOutcome outcome) { answer = std::move(outcome); };
    if (dialog == Dialog::Folder) dialogs.PickFolder(take);
    else if (dialog == Dialog::Image) dialogs.PickOpenFile(OpenFileRequest{}, take);
    else dialogs.PickSaveFile(SaveFileRequest{"Job 12"}, take);
    EXPECT_FALSE(answer.has_value());
}

DialogOutcome Ask(IFileDialogs& dialogs, asio::io_context& io, Dialog dialog) {
    std::optional<DialogOutcome> answer;
    Open(dialogs, dialog, answer);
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
        Dialog dialog;
        DialogOutcome expected;
    };
    const std::string existing = folder.Path().string();
    const std::string logo = folder.Write("logo.png", "png").string();
    const Case cases[] = {
        {"/home/op/report.pdf", 0, "", Dialog::Save, DialogOutcome::Chosen("/home/op/report.pdf")},
        {"/home/op/report", 0, "", Dialog::Save, DialogOutcome::Chosen("/home/op/report.pdf")},  // extension added
        {"/home/op/report.pdf", 1, "Gtk-Message: mapped without a transient parent", Dialog::Save,
         DialogOutcome::Cancelled()},
        {"", 0, "", Dialog::Save, DialogOutcome::Cancelled()},
        {existing.c_str(), 0, "", Dialog::Folder, DialogOutcome::Chosen(existing)},
        {"/no/such/folder", 0, "", Dialog::Folder, DialogOutcome::Cancelled()},  // a folder must exist
        {logo.c_str(), 0, "", Dialog::Image, DialogOutcome::Chosen(logo)},
        {existing.c_str(), 0, "", Dialog::Image, DialogOutcome::Cancelled()},  // a folder is no image file
        {"/no/such/logo.png", 0, "", Dialog::Image, DialogOutcome::Cancelled()},
        // The dialog program could not show anything.
        {"", 1, "(zenity:42): Gtk-WARNING **: cannot open display: :9", Dialog::Save, DialogOutcome::NotShown()},
        {"", 1, "(zenity:42): Gtk-WARNING **: cannot open display: :9", Dialog::Folder, DialogOutcome::NotShown()},
        {"", 255, "", Dialog::Save, DialogOutcome::NotShown()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.answer) + " / " + std::to_string(c.status) + " / " + c.complaint);
        DesktopFileDialogs dialogs(io, FakeTool(folder, c.answer, c.status, c.complaint));
        EXPECT_EQ(Ask(dialogs, io, c.dialog), c.expected);
        io.restart();
    }
}

TEST(DesktopFileDialogs, WithoutADesktopNoDialogIsShown) {
    asio::io_context io;
    DesktopFileDialogs dialogs(io, DialogTool{});
    for (Dialog dialog : {Dialog::Save, Dialog::Folder, Dialog::Image}) {
        EXPECT_EQ(Ask(dialogs, io, dialog), DialogOutcome::NotShown());
        io.restart();
    }
}

TEST(DialogTool, BuildsTheDialogCommands) {
    const DialogTool zenity{DialogTool::Kind::Zenity, "/usr/bin/zenity"};
    // A dialog that belongs to a window is kept above it as its child.
    const std::vector<std::string> folder = {"/usr/bin/zenity", "--file-selection", "--directory"};
    EXPECT_EQ(zenity.AttachedTo(folder, 0x1a00003),
              (std::vector<std::string>{"/usr/bin/zenity", "--attach=27262979", "--file-selection", "--directory"}));
    EXPECT_EQ(zenity.AttachedTo(folder, 0), folder);
    EXPECT_EQ(DialogTool({DialogTool::Kind::KDialog, "/usr/bin/kdialog"})
                  .AttachedTo({"/usr/bin/kdialog", "--getexistingdirectory"}, 42),
              (std::vector<std::string>{"/usr/bin/kdialog", "--attach", "42", "--getexistingdirectory"}));
    EXPECT_EQ(zenity.SaveCommand(SaveFileRequest{"Job 12"}),
              (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--save", "--filename=Job 12.pdf",
                                        "--file-filter=*.pdf", "--confirm-overwrite"}));
    EXPECT_EQ(zenity.FolderCommand(), (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--directory"}));
    const DialogTool kdialog{DialogTool::Kind::KDialog, "/usr/bin/kdialog"};
    EXPECT_EQ(kdialog.SaveCommand(SaveFileRequest{"a.pdf"}),
              (std::vector<std::string>{"/usr/bin/kdialog", "--getsavefilename", "a.pdf", "*.pdf"}));
    EXPECT_EQ(kdialog.FolderCommand(), (std::vector<std::string>{"/usr/bin/kdialog", "--getexistingdirectory"}));
    // A name proposed in a folder opens the dialog there, whatever the working folder.
    SaveFileRequest inFolder{"Job 12"};
    inFolder.folder = "/home/op/Reports";
    EXPECT_EQ(zenity.SaveCommand(inFolder).at(3), "--filename=/home/op/Reports/Job 12.pdf");
    EXPECT_EQ(kdialog.SaveCommand(inFolder).at(2), "/home/op/Reports/Job 12.pdf");
    const OpenFileRequest images{"Images", {"*.png", "*.jpg"}};
    EXPECT_EQ(zenity.OpenCommand(images),
              (std::vector<std::string>{"/usr/bin/zenity", "--file-selection", "--file-filter=Images | *.png *.jpg"}));
    EXPECT_EQ(kdialog.OpenCommand(images),
              (std::vector<std::string>{"/usr/bin/kdialog", "--getopenfilename", ".", "*.png *.jpg|Images"}));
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

// The dialog program's settings in a home of its own: its file name field is shown from the
// start, in every kind of dialog, and it opens in the working folder, so its first view does not
// depend on files the account used before (a list of recent files that loads while keys arrive).
void GiveTheDialogAHomeOfItsOwn(const TempFolder& home) {
    home.Write(".config/glib-2.0/settings/keyfile",
               "[org/gtk/settings/file-chooser]\nlocation-mode='filename-entry'\nstartup-mode='cwd'\n");
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.Path() / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home.Path() / ".local" / "share").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
}

// Keeps the environment variables that a test changes and puts them back.
class KeptEnvironment {
public:
    explicit KeptEnvironment(std::vector<std::string> names) {
        for (auto& name : names) {
            const char* value = std::getenv(name.c_str());
            kept_.emplace_back(std::move(name), value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~KeptEnvironment() {
        for (const auto& [name, value] : kept_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> kept_;
};

// Answers the dialog on the screen as a person would, once its window is shown and has the
// keyboard focus: selects the text of its name field, types the path and presses Enter. Should
// the keys be lost all the same, they are sent again after a while: they replace whatever the
// field holds, so a repeat never adds to an earlier attempt.
void AnswerDialog(asio::io_context& io, const std::optional<DialogOutcome>& answer, const std::string& path,
                  const std::function<void(Window shown)>& seen = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!answer && std::chrono::steady_clock::now() < deadline) {
        io.run_for(100ms);
        const std::string window = Output({kXdotool, "search", "--onlyvisible", "--class", "zenity"});
        if (window.empty()) continue;
        if (seen) seen(std::stoul(window));
        Output({kXdotool, "windowfocus", "--sync", window});
        Output({kXdotool, "key", "--clearmodifiers", "ctrl+a"});
        Output({kXdotool, "type", "--delay", "5", path});
        Output({kXdotool, "key", "Return"});
        const auto attempt = std::chrono::steady_clock::now() + 10s;
        while (!answer && std::chrono::steady_clock::now() < attempt) io.run_for(50ms);
    }
}

// A window of the program's own, for the dialog to belong to.
class ParentWindow {
public:
    explicit ParentWindow(const std::string& display) : display_(XOpenDisplay(display.c_str())) {
        if (!display_) return;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1280, 800, 0, 0, 0);
        XMapWindow(display_, window_);
        XSync(display_, False);
    }
    ~ParentWindow() {
        if (display_) XCloseDisplay(display_);
    }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    Window Id() const { return window_; }
    /// The window `child` is kept above (WM_TRANSIENT_FOR); 0 when none.
    Window ParentOf(Window child) const {
        Window parent = 0;
        return XGetTransientForHint(display_, child, &parent) ? parent : 0;
    }

private:
    Display* display_;
    Window window_ = 0;
};

TEST(DesktopFileDialogs, TheDesktopsDialogIsShownAndItsAnswerTaken) {
    if (access(testing::kXvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access(kXdotool, X_OK), 0) << "xdotool is not installed";
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "no X server could start";
    const KeptEnvironment kept(
        {"DISPLAY", "NO_AT_BRIDGE", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "GSETTINGS_BACKEND"});
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("NO_AT_BRIDGE", "1", 1);  // no accessibility bus to wait for
    TempFolder home("mv-dialog-home");
    GiveTheDialogAHomeOfItsOwn(home);
    const DialogTool tool = DialogTool::Find();
    ASSERT_EQ(tool.kind, DialogTool::Kind::Zenity) << "zenity is not installed";

    TempFolder folder("mv-dialogs");
    const std::string target = (folder.Path() / "chosen report.pdf").string();
    const std::string picked = (folder.Path() / "picked folder").string();
    std::filesystem::create_directory(picked);
    const std::string logo = folder.Write("company logo.png", "png").string();
    struct Case {
        Dialog dialog;
        std::string typed;
    } cases[] = {{Dialog::Save, target}, {Dialog::Folder, picked}, {Dialog::Image, logo}};
    // Each dialog belongs to the program's window and stays above it.
    const ParentWindow parent(display.Name());
    ASSERT_NE(parent.Id(), 0u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        asio::io_context io;
        DesktopFileDialogs dialogs(io, tool);
        dialogs.SetParentWindow([&] { return parent.Id(); });
        std::optional<DialogOutcome> answer;
        Open(dialogs, c.dialog, answer);
        Window keptAbove = 0;
        AnswerDialog(io, answer, c.typed, [&](Window shown) {
            const auto deadline = std::chrono::steady_clock::now() + 10s;
            while (!keptAbove && !answer && std::chrono::steady_clock::now() < deadline) {
                keptAbove = parent.ParentOf(shown);
                io.run_for(50ms);
            }
        });
        ASSERT_TRUE(answer.has_value()) << "the dialog was not answered";
        EXPECT_EQ(*answer, DialogOutcome::Chosen(c.typed));
        EXPECT_EQ(keptAbove, parent.Id());
    }
}

}  // namespace
}  // namespace mv::webview
