#pragma once

// A child process in its own process group, with stdout and stderr written to files.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mv::test::detail {

struct ChildProcessSpec {
    std::vector<std::string> argv;  ///< argv[0] is looked up on the PATH
    std::filesystem::path workingDir;
    std::filesystem::path stdoutFile;
    std::filesystem::path stderrFile;
    std::vector<std::pair<std::string, std::string>> extraEnv;
};

/// Started by the constructor; its whole process group is stopped on destruction. Move-only.
class ChildProcess {
public:
    ChildProcess() = default;
    /// Throws std::system_error when the program cannot be started.
    explicit ChildProcess(const ChildProcessSpec& launch);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    /// The exit status once it has ended (128 + signal for a signal), nothing while it runs.
    std::optional<int> ExitStatus();
    bool Running() { return pid_ > 0 && !ExitStatus(); }
    /// SIGTERM to the group, SIGKILL after `grace`; reaps the child.
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(3));
    /// Halts the group (SIGSTOP) or lets it go on (SIGCONT).
    void Pause();
    void Resume();

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

/// Waits until `file` holds `text` (true), the process ends or `timeout` passes (false).
bool WaitForOutput(ChildProcess& process, const std::filesystem::path& file, const std::string& text,
                   std::chrono::milliseconds timeout);

}  // namespace mv::test::detail
