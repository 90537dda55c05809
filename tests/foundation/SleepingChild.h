#pragma once

#include <csignal>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace mv::test {

/// A copy of sleep under a name of its own, running while the object lives; the unique name
/// keeps name look-ups and kills away from every other process on the machine.
class SleepingChild {
public:
    SleepingChild(const std::filesystem::path& folder, const std::string& name) : executable_(folder / name) {
        std::filesystem::copy_file("/bin/sleep", executable_);
        std::filesystem::permissions(executable_, std::filesystem::perms::owner_all);
        std::string program = executable_.string(), seconds = "60";
        char* argv[] = {program.data(), seconds.data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv, nullptr) != 0) pid_ = -1;
    }
    ~SleepingChild() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    SleepingChild(const SleepingChild&) = delete;
    SleepingChild& operator=(const SleepingChild&) = delete;

    pid_t pid() const { return pid_; }
    const std::filesystem::path& executable() const { return executable_; }
    /// Waits for the child's end and answers the signal that ended it (0 for a normal exit).
    int Wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

private:
    std::filesystem::path executable_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace mv::test
