/*
 * Starts a program with chosen descriptors through posix_spawn and sees that it is reaped.
 * Pipe::Open makes descriptors numbered 10 or higher, Spawn maps them onto the child's numbers and
 * puts the child in a process group of its own, and Finish waits for its end, then kills that
 * group. pid_ carries the whole state: above zero there is a child still to reap, otherwise Finish
 * has nothing to do.
 */
#include "app/webview/detail/ChildProcess.h"

#include "foundation/ChildEnvironment.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace mv::webview::detail {
namespace {

// Descriptors of the pipes are moved above this number, so that dup2 to 3 and 4 never
// meets one of them.
constexpr int kLowestPipeFd = 10;

[[noreturn]] void ThrowErrno(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Takes over `fd` and gives back a duplicate at the lowest free number from 10 up, so 5 may become
// 10. errno is saved first because close can overwrite it.
int MoveAbove(int fd) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, kLowestPipeFd);
    int error = errno;
    close(fd);
    if (moved < 0) ThrowErrno(error, "fcntl");
    return moved;
}

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    void Dup(int from, int to) { posix_spawn_file_actions_adddup2(&actions_, from, to); }
    const posix_spawn_file_actions_t* Get() const { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

class SpawnAttributes {
public:
    SpawnAttributes() {
        posix_spawnattr_init(&attributes_);
        // Without this flag the group set below is ignored. Group 0 means a new group whose id is
        // the child's own pid, which is what lets Finish signal -pid_.
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes_, 0);
    }
    ~SpawnAttributes() { posix_spawnattr_destroy(&attributes_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    const posix_spawnattr_t* Get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

}  // namespace

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

Pipe Pipe::Open() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) ThrowErrno(errno, "pipe2");
    Pipe result;
    result.readEnd = MoveAbove(fds[0]);
    result.writeEnd = MoveAbove(fds[1]);
    return result;
}

ChildProcess ChildProcess::Spawn(const std::vector<std::string>& argv, const std::vector<Redirect>& redirects) {
    SpawnActions actions;
    for (const auto& redirect : redirects) actions.Dup(redirect.parentFd, redirect.childFd);
    SpawnAttributes attributes;
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns its error instead of setting errno, and it does not search PATH.
    int error = posix_spawn(&pid, args[0], actions.Get(), attributes.Get(), args.data(), ChildEnvironment().Get());
    if (error != 0) ThrowErrno(error, argv[0].c_str());
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Finish(std::chrono::milliseconds(0));
        pid_ = std::exchange(other.pid_, -1);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) kill(pid_, SIGTERM);  // asks for an orderly end, which is quicker than waiting
    Finish(std::chrono::seconds(5));
}

// Polls every 10 ms and gives back the raw waitpid status, so an exit code of 3 reads as 768; -1
// means there was no child.
int ChildProcess::Finish(std::chrono::milliseconds grace) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    int status = 0;
    for (;;) {
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_ || (done < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            // The negative pid reaches the whole group, helpers of the child included.
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {}
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Once reaped, the number may belong to another process, so it must not be signalled again.
    pid_ = -1;
    return status;
}

}  // namespace mv::webview::detail
