/*
 * Runs a program with its output captured through a pipe, and splits command lines into the
 * argument lists such a run takes. RunCommand spawns the child, drains the pipe to its end and
 * only then collects the exit status.
 */
#include "foundation/detail/CommandRunner.h"

#include "foundation/ChildEnvironment.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mv::detail {
namespace {

// Ties the spawn actions to a scope, so that every return path destroys them once; a copy would
// destroy them twice.
class SpawnActions {
public:
    SpawnActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

std::string ReadUntilEnd(int fd) {
    std::string output;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        // A signal only interrupts the read; any other error ends it with the output gathered so
        // far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        output.append(buffer, static_cast<std::size_t>(got));
    }
    return output;
}

int WaitForExit(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::optional<CommandResult> RunCommand(const std::vector<std::string>& argv, const std::filesystem::path& workFolder) {
    if (argv.empty()) return std::nullopt;
    int pipeFds[2];
    // Close-on-exec, so children started meanwhile by other threads do not hold the pipe open.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    // dup2 leaves close-on-exec off on the copies, so the child keeps its standard output and
    // error while the pipe's own descriptors close.
    SpawnActions actions;
    ::posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDOUT_FILENO);
    ::posix_spawn_file_actions_adddup2(actions.get(), pipeFds[1], STDERR_FILENO);
    if (!workFolder.empty()) ::posix_spawn_file_actions_addchdir_np(actions.get(), workFolder.c_str());
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    // The list must end in a null pointer; the others point into `argv`, which outlives the spawn.
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), ChildEnvironment().Get());
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        return std::nullopt;
    }
    CommandResult result;
    // Reading comes before waiting, since a child that fills the pipe would block and never exit.
    // The parent's write end is closed by now, or the end would never be seen.
    result.output = ReadUntilEnd(pipeFds[0]);
    ::close(pipeFds[0]);
    result.exitCode = WaitForExit(pid);
    return result;
}

// Quotes only switch grouping and may stand inside an argument: `a "b c"d` gives `a` and `b cd`.
std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false, quoted = false;
    for (std::size_t i = 0; i < commandLine.size(); ++i) {
        const char c = commandLine[i];
        if (c == '\\' && i + 1 < commandLine.size() && commandLine[i + 1] == '"') {
            current += '"';
            inArgument = true;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            // Marks an argument even without characters, so `""` yields an empty one.
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

}  // namespace mv::detail
