/*
 * Answers questions about running processes from the entries under /proc. SnapshotProcesses walks
 * the directory, keeps the entries ParsePid accepts and asks ExecutableName for each name, which
 * tries the executable link before the command name. Nothing is cached, and a process may end
 * between two reads, so a failed read gives an empty string or no value instead of an exception.
 */
#include "foundation/detail/ProcFs.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace mv::detail {
namespace {

constexpr std::size_t kCommandNameLimit = 15;  // TASK_COMM_LEN - 1

std::string ProcFile(std::uint32_t pid, const char* leaf) { return "/proc/" + std::to_string(pid) + "/" + leaf; }

std::string ReadFirstLine(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Arguments in cmdline are separated by NUL bytes, so reading up to the first NUL keeps blanks
// inside the argument.
std::string FirstArgument(std::uint32_t pid) {
    std::ifstream in(ProcFile(pid, "cmdline"), std::ios::binary);
    std::string argument;
    std::getline(in, argument, '\0');
    return argument;
}

std::string BaseName(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::uint32_t> ParsePid(const char* name) {
    std::uint32_t pid = 0;
    if (!*name) return std::nullopt;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9') return std::nullopt;
        pid = pid * 10 + static_cast<std::uint32_t>(*c - '0');
    }
    return pid;
}

}  // namespace

std::string ExecutablePath(std::uint32_t pid) {
    char buffer[4096];
    // readlink writes no terminating NUL, so the path is built from the returned length; a failure
    // gives -1.
    ssize_t length = ::readlink(ProcFile(pid, "exe").c_str(), buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    // Linux appends this suffix once the running program's file has been removed or replaced.
    constexpr std::string_view kDeleted = " (deleted)";
    if (path.ends_with(kDeleted)) path.erase(path.size() - kDeleted.size());
    return path;
}

std::string ExecutableName(std::uint32_t pid) {
    if (auto path = ExecutablePath(pid); !path.empty()) return BaseName(path);
    std::string command = ReadFirstLine(ProcFile(pid, "comm"));
    // A name of exactly 15 characters may have been cut. "gnome-terminal-" is completed from
    // "/usr/libexec/gnome-terminal-server"; the prefix test rejects a first argument that names
    // something else.
    if (command.size() == kCommandNameLimit) {
        std::string fromArgument = BaseName(FirstArgument(pid));
        if (fromArgument.starts_with(command)) return fromArgument;
    }
    return command;
}

std::optional<unsigned> ProcessUserId(std::uint32_t pid) {
    std::ifstream in(ProcFile(pid, "status"));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.starts_with("Uid:")) continue;
        // The line lists the real, effective, saved and file system ids in that order, so the
        // first number is the real one.
        std::istringstream fields(line.substr(4));
        unsigned uid = 0;
        if (fields >> uid) return uid;
        return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::pair<std::uint32_t, std::string>> SnapshotProcesses() {
    std::vector<std::pair<std::uint32_t, std::string>> processes;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir("/proc"), ::closedir);
    if (!dir) return processes;
    while (dirent* entry = ::readdir(dir.get())) {
        auto pid = ParsePid(entry->d_name);
        if (!pid) continue;
        std::string name = ExecutableName(*pid);
        if (!name.empty()) processes.emplace_back(*pid, std::move(name));
    }
    std::sort(processes.begin(), processes.end());
    return processes;
}

}  // namespace mv::detail
