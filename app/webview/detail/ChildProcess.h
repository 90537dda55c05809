#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace mv::webview::detail {

/// One child process started with chosen descriptors; move-only. The destructor waits
/// a short while for the child to end by itself, then kills its process group.
class ChildProcess {
public:
    /// A parent descriptor that becomes descriptor `childFd` in the child.
    struct Redirect {
        int childFd;
        int parentFd;
    };

    /// Starts `argv[0]` (a path) in a process group of its own. Throws std::system_error.
    static ChildProcess Spawn(const std::vector<std::string>& argv, const std::vector<Redirect>& redirects);

    ChildProcess() = default;
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t Pid() const { return pid_; }
    bool Running() const { return pid_ > 0; }

    /// Waits up to `grace` for the child to end, then kills its group; answers the exit status.
    int Finish(std::chrono::milliseconds grace);

private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
};

/// A pipe whose two ends are closed on exec and sit above the standard descriptors.
struct Pipe {
    int readEnd = -1;
    int writeEnd = -1;
    static Pipe Open();
};

/// Closes a descriptor when it is not -1 and sets it to -1.
void CloseFd(int& fd);

}  // namespace mv::webview::detail
