/*
 * Runs the desktop's dialog program as a child process and turns its exit status and first output
 * line into an answer on the main loop. Each pick method has DialogTool build a command line and
 * gives Run a function that completes or checks the chosen path. Run spawns the program with two
 * pipes; a shared Running, held by the pending handlers, keeps process, streams and timer alive.
 * The end of standard output leads to the wait for the process, the collecting of its complaints
 * and the answer. With a parent window, KeepAbove meanwhile polls for the dialog's window.
 */
#include "app/webview/FileDialogs.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <asio/buffer.hpp>
#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/read.hpp>
#include <asio/steady_timer.hpp>
#include <fcntl.h>
#include <sys/wait.h>

#include "app/webview/detail/ChildProcess.h"
#include "app/webview/detail/Desktop.h"
#include "app/webview/detail/X11Windows.h"

namespace mv::webview {
namespace {

namespace fs = std::filesystem;

// The first executable match in PATH order, or an empty string; an unset PATH reads as an empty
// list.
std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        // Shells read an empty element as the current folder; here it is skipped.
        if (folder.empty()) continue;
        fs::path candidate = fs::path(folder) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

// The program ends the path with a newline: "/tmp/a.pdf\n" gives "/tmp/a.pdf". Text without a
// newline stays as it is.
std::string FirstLine(std::string output) {
    if (auto end = output.find('\n'); end != std::string::npos) output.resize(end);
    return output;
}

// More than a path and the toolkit's complaints never need keeping.
constexpr std::size_t kKeptBytes = 16 * 1024;
// A dialog's window is looked for this often, for at most kWindowSearchTries times.
constexpr std::chrono::milliseconds kWindowSearchInterval{100};
// 300 tries 100 ms apart: the search gives up after about 30 seconds.
constexpr int kWindowSearchTries = 300;

}  // namespace

// One output stream of a running dialog program, read on the main loop.
struct DesktopFileDialogs::Stream {
    explicit Stream(asio::io_context& io) : descriptor(io) {}
    asio::posix::stream_descriptor descriptor;
    std::string text;
    std::array<char, 4096> buffer{};

    // Past the limit the bytes are dropped while reading goes on, so the pipe keeps emptying. The
    // limit is tested before appending, so the text can exceed it by nearly one buffer: 16383 +
    // 4096 = 20479 bytes.
    void Keep(std::size_t count) {
        if (text.size() < kKeptBytes) text.append(buffer.data(), count);
    }
    // What is in the pipe now, without waiting for more.
    void Drain() {
        asio::error_code ec;
        // Without this, read_some would wait on a pipe that is empty but still held open; now it
        // reports an error, which ends the loop.
        descriptor.non_blocking(true, ec);
        while (!ec && text.size() < kKeptBytes) Keep(descriptor.read_some(asio::buffer(buffer), ec));
        // Closing also cancels the read still pending on this stream; its handler then lets go of
        // its Running.
        descriptor.close(ec);
    }
};

// One dialog program running: its chosen path (standard output) is read until it ends; its
// complaints (standard error) are read alongside, so that a full pipe cannot stall it, but not
// waited for: a helper it started may hold that pipe open.
struct DesktopFileDialogs::Running {
    explicit Running(asio::io_context& io) : output(io), errors(io), watch(io) {}
    detail::ChildProcess process;
    Stream output;
    Stream errors;
    asio::steady_timer watch;
    bool ended = false;
};

// Some dialogs of the dialog program take no parent (zenity's file chooser ignores --attach):
// once the dialog's window is shown it is made the parent's child here, which window managers
// follow as when the program sets it itself. The search ends with the dialog, or after a while.
void DesktopFileDialogs::KeepAbove(std::shared_ptr<Running> running, std::uint64_t parent, int triesLeft) {
    // Cancelling the timer cannot recall a handler already queued as successful, so the flag is
    // tested as well.
    if (running->ended || triesLeft == 0) return;
    if (const auto shown = detail::TopLevelWindowOf(running->process.Pid())) {
        detail::MakeTransientFor(shown, parent);
        return;
    }
    running->watch.expires_after(kWindowSearchInterval);
    running->watch.async_wait([running, parent, triesLeft](asio::error_code ec) {
        if (!ec) KeepAbove(running, parent, triesLeft - 1);
    });
}

// Each completed read starts the next one; end of file arrives as an error and ends the chain.
// `stream` must be a member of `running`, whose captured pointer keeps the reference valid. A null
// `ended` means that nobody waits for this stream.
void DesktopFileDialogs::ReadToEnd(std::shared_ptr<Running> running, Stream& stream, std::function<void()> ended) {
    stream.descriptor.async_read_some(asio::buffer(stream.buffer), [running, &stream, ended = std::move(ended)](
                                                                       asio::error_code ec, std::size_t count) {
        stream.Keep(count);
        if (!ec) return ReadToEnd(running, stream, ended);
        if (ended) ended();
    });
}

// With "pdf", "report" becomes "report.pdf" and "report.txt" stays. "v1.2" stays too, since ".2"
// counts as an extension.
std::string WithDefaultExtension(std::string path, const std::string& extension) {
    if (!extension.empty() && fs::path(path).extension().empty()) path += "." + extension;
    return path;
}

DialogOutcome ReadDialogEnding(int status, const std::string& chosen, const std::string& errors) {
    // Ended by a signal, so there is no exit status to read.
    if (!WIFEXITED(status)) return DialogOutcome::NotShown();
    if (WEXITSTATUS(status) == 0) return chosen.empty() ? DialogOutcome::Cancelled() : DialogOutcome::Chosen(chosen);
    // GTK ends with status 1, as a cancelled dialog does, when it cannot open the display.
    if (WEXITSTATUS(status) == 1 && errors.find("cannot open display") == std::string::npos) {
        return DialogOutcome::Cancelled();
    }
    return DialogOutcome::NotShown();
}

// The display is checked first, since neither program can show anything without one; zenity wins
// when both are installed.
DialogTool DialogTool::Find() {
    if (!detail::HasDisplay()) return {};
    if (auto zenity = FindOnPath("zenity"); !zenity.empty()) return {Kind::Zenity, zenity};
    if (auto kdialog = FindOnPath("kdialog"); !kdialog.empty()) return {Kind::KDialog, kdialog};
    return {};
}

// The extension is added to the proposal already: folder "/tmp" and name "a" propose "/tmp/a.pdf".
// The request's confirmOverwrite reaches zenity's command line only.
std::vector<std::string> DialogTool::SaveCommand(const SaveFileRequest& request) const {
    const std::string name = WithDefaultExtension(request.proposedName, request.defaultExtension);
    const std::string proposed = request.folder.empty() ? name : (request.folder / name).string();
    if (kind == Kind::KDialog) return {path, "--getsavefilename", proposed, request.filterMask};
    std::vector<std::string> command = {path, "--file-selection", "--save", "--filename=" + proposed,
                                        "--file-filter=" + request.filterMask};
    if (request.confirmOverwrite) command.emplace_back("--confirm-overwrite");
    return command;
}

// The option goes right behind the program name, ahead of the dialog's own options. For window 42
// zenity gets one argument, "--attach=42", and kdialog two, "--attach" and "42".
std::vector<std::string> DialogTool::AttachedTo(std::vector<std::string> command, std::uint64_t parent) const {
    if (parent == 0 || command.empty()) return command;
    const std::string window = std::to_string(parent);
    if (kind == Kind::Zenity) command.insert(command.begin() + 1, "--attach=" + window);
    else if (kind == Kind::KDialog) command.insert(command.begin() + 1, {"--attach", window});
    return command;
}

std::vector<std::string> DialogTool::FolderCommand() const {
    if (kind == Kind::KDialog) return {path, "--getexistingdirectory"};
    return {path, "--file-selection", "--directory"};
}

std::vector<std::string> DialogTool::OpenCommand(const OpenFileRequest& request) const {
    std::string patterns;
    for (const auto& pattern : request.patterns) patterns += (patterns.empty() ? "" : " ") + pattern;
    if (kind == Kind::KDialog) return {path, "--getopenfilename", ".", patterns + "|" + request.filterName};
    return {path, "--file-selection", "--file-filter=" + request.filterName + " | " + patterns};
}

std::vector<std::string> DialogTool::ErrorMessageCommand(const std::string& title, const std::string& text) const {
    if (kind == Kind::KDialog) return {path, "--title", title, "--error", text};
    return {path, "--error", "--no-markup", "--title=" + title, "--text=" + text};
}

DesktopFileDialogs::DesktopFileDialogs(asio::io_context& io, DialogTool tool) : io_(io), tool_(std::move(tool)) {}

// Releasing alive_ silences a dialog that is still open: its end handler finds the weak pointer
// expired and does not call the answer.
DesktopFileDialogs::~DesktopFileDialogs() = default;

// The extension is captured by value because the request is only a reference and the answer comes
// after this call has returned.
void DesktopFileDialogs::PickSaveFile(const SaveFileRequest& request, DialogAnswer answer) {
    Run(
        tool_.SaveCommand(request),
        [extension = request.defaultExtension](std::string chosen) {
            return DialogOutcome::Chosen(WithDefaultExtension(std::move(chosen), extension));
        },
        std::move(answer));
}

// A chosen path that is not an existing folder is answered as cancelled; the error_code overload
// keeps the check from throwing inside the handler.
void DesktopFileDialogs::PickFolder(DialogAnswer answer) {
    Run(
        tool_.FolderCommand(),
        [](std::string chosen) {
            std::error_code ec;
            return fs::is_directory(chosen, ec) ? DialogOutcome::Chosen(std::move(chosen)) : DialogOutcome::Cancelled();
        },
        std::move(answer));
}

void DesktopFileDialogs::PickOpenFile(const OpenFileRequest& request, DialogAnswer answer) {
    Run(
        tool_.OpenCommand(request),
        [](std::string chosen) {
            std::error_code ec;
            return fs::is_regular_file(chosen, ec) ? DialogOutcome::Chosen(std::move(chosen))
                                                   : DialogOutcome::Cancelled();
        },
        std::move(answer));
}

void DesktopFileDialogs::Run(std::vector<std::string> command, std::function<DialogOutcome(std::string)> read,
                             DialogAnswer answer) {
    if (tool_.kind == DialogTool::Kind::None) {
        // Posted rather than called, so that the caller gets its answer after Run has returned on
        // this path too.
        return asio::post(io_, [answer = std::move(answer)] { answer(DialogOutcome::NotShown()); });
    }
    const std::uint64_t parent = parent_ ? parent_() : 0;
    command = tool_.AttachedTo(std::move(command), parent);
    detail::Pipe output = detail::Pipe::Open();
    detail::Pipe errors = detail::Pipe::Open();
    auto running = std::make_shared<Running>(io_);
    try {
        running->process = detail::ChildProcess::Spawn(command, {{1, output.writeEnd}, {2, errors.writeEnd}});
    } catch (...) {
        // Nothing has taken over the four descriptors yet, so they are closed by hand here.
        for (int* fd : {&output.readEnd, &output.writeEnd, &errors.readEnd, &errors.writeEnd}) detail::CloseFd(*fd);
        return asio::post(io_, [answer = std::move(answer)] { answer(DialogOutcome::NotShown()); });
    }
    // The child has its own copies of the write ends. Were these left open, the read ends would
    // never report end of file and the dialog would never be answered.
    detail::CloseFd(output.writeEnd);
    detail::CloseFd(errors.writeEnd);
    // From here on the stream descriptors own the read ends and close them with Running.
    running->output.descriptor.assign(output.readEnd);
    running->errors.descriptor.assign(errors.readEnd);
    auto outputEnded = [running, alive = std::weak_ptr<bool>(alive_), read = std::move(read),
                        answer = std::move(answer)] {
        running->ended = true;
        running->watch.cancel();
        // The output can close shortly before the process has ended, hence the time allowed for
        // its exit status.
        const int status = running->process.Finish(std::chrono::seconds(2));
        running->errors.Drain();
        // The process and the pipes are dealt with even when the owner is gone; only the answer is
        // left out.
        if (alive.expired()) return;
        DialogOutcome outcome = ReadDialogEnding(status, FirstLine(running->output.text), running->errors.text);
        // `read` sees chosen paths only; cancelled and not shown pass through unchanged.
        answer(outcome.path ? read(*outcome.path) : outcome);
    };
    ReadToEnd(running, running->output, std::move(outputEnded));
    ReadToEnd(running, running->errors, nullptr);
    if (parent != 0) KeepAbove(running, parent, kWindowSearchTries);
}

}  // namespace mv::webview
