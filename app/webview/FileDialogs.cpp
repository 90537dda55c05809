#include "app/webview/FileDialogs.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <asio/buffer.hpp>
#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/read.hpp>
#include <fcntl.h>
#include <sys/wait.h>

#include "app/webview/detail/ChildProcess.h"
#include "app/webview/detail/Desktop.h"

namespace mv::webview {
namespace {

namespace fs = std::filesystem;

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    std::string folder;
    while (std::getline(folders, folder, ':')) {
        if (folder.empty()) continue;
        fs::path candidate = fs::path(folder) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

std::string FirstLine(std::string output) {
    if (auto end = output.find('\n'); end != std::string::npos) output.resize(end);
    return output;
}

}  // namespace

std::string WithDefaultExtension(std::string path, const std::string& extension) {
    if (!extension.empty() && fs::path(path).extension().empty()) path += "." + extension;
    return path;
}

DialogTool DialogTool::Find() {
    if (!detail::HasDisplay()) return {};
    if (auto zenity = FindOnPath("zenity"); !zenity.empty()) return {Kind::Zenity, zenity};
    if (auto kdialog = FindOnPath("kdialog"); !kdialog.empty()) return {Kind::KDialog, kdialog};
    return {};
}

std::vector<std::string> DialogTool::SaveCommand(const SaveFileRequest& request) const {
    const std::string proposed = WithDefaultExtension(request.proposedName, request.defaultExtension);
    if (kind == Kind::KDialog) return {path, "--getsavefilename", proposed, request.filterMask};
    std::vector<std::string> command = {path, "--file-selection", "--save", "--filename=" + proposed,
                                        "--file-filter=" + request.filterMask};
    if (request.confirmOverwrite) command.emplace_back("--confirm-overwrite");
    return command;
}

std::vector<std::string> DialogTool::FolderCommand() const {
    if (kind == Kind::KDialog) return {path, "--getexistingdirectory"};
    return {path, "--file-selection", "--directory"};
}

// One dialog program running: its output is read on the main loop until it ends.
struct DesktopFileDialogs::Running {
    detail::ChildProcess process;
    asio::posix::stream_descriptor output;
    std::string text;
    std::array<char, 4096> buffer{};
};

DesktopFileDialogs::DesktopFileDialogs(asio::io_context& io, DialogTool tool) : io_(io), tool_(std::move(tool)) {}

DesktopFileDialogs::~DesktopFileDialogs() = default;

void DesktopFileDialogs::PickSaveFile(const SaveFileRequest& request, DialogAnswer answer) {
    if (tool_.kind == DialogTool::Kind::None) {
        return asio::post(io_, [answer = std::move(answer)] { answer(std::nullopt); });
    }
    Run(
        tool_.SaveCommand(request),
        [extension = request.defaultExtension](std::string chosen) -> std::optional<std::string> {
            return WithDefaultExtension(std::move(chosen), extension);
        },
        std::move(answer));
}

void DesktopFileDialogs::PickFolder(DialogAnswer answer) {
    if (tool_.kind == DialogTool::Kind::None) {
        return asio::post(io_, [answer = std::move(answer)] { answer(std::nullopt); });
    }
    Run(
        tool_.FolderCommand(),
        [](std::string chosen) -> std::optional<std::string> {
            std::error_code ec;
            if (!fs::is_directory(chosen, ec)) return std::nullopt;
            return chosen;
        },
        std::move(answer));
}

void DesktopFileDialogs::Run(std::vector<std::string> command,
                             std::function<std::optional<std::string>(std::string)> read, DialogAnswer answer) {
    detail::Pipe pipe = detail::Pipe::Open();
    auto running = std::make_shared<Running>(Running{{}, asio::posix::stream_descriptor(io_), {}, {}});
    try {
        running->process = detail::ChildProcess::Spawn(command, {{1, pipe.writeEnd}});
    } catch (...) {
        detail::CloseFd(pipe.readEnd);
        detail::CloseFd(pipe.writeEnd);
        return asio::post(io_, [answer = std::move(answer)] { answer(std::nullopt); });
    }
    detail::CloseFd(pipe.writeEnd);
    running->output.assign(pipe.readEnd);
    std::weak_ptr<bool> alive = alive_;
    auto readMore = std::make_shared<std::function<void()>>();
    *readMore = [running, readMore, alive, read = std::move(read), answer = std::move(answer)] {
        running->output.async_read_some(asio::buffer(running->buffer), [=](asio::error_code ec, std::size_t count) {
            running->text.append(running->buffer.data(), count);
            if (!ec) return (*readMore)();
            const int status = running->process.Finish(std::chrono::seconds(2));
            *readMore = nullptr;  // ends the cycle of references
            if (alive.expired()) return;
            const std::string chosen = FirstLine(running->text);
            const bool confirmed = WIFEXITED(status) && WEXITSTATUS(status) == 0 && !chosen.empty();
            answer(confirmed ? read(chosen) : std::nullopt);
        });
    };
    (*readMore)();
}

}  // namespace mv::webview
