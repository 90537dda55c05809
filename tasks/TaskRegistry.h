#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>

namespace mv::tasks {

namespace detail {
struct TaskState;
}

/// The running tasks of a main loop, observed or not. A task is reaped (its thread joined) on
/// the main thread once it has ended. At destruction every task left is cancelled and given
/// `shutdownWait` in all to end; the threads still running then are left to end on their own
/// (they keep their own state and can no longer reach the loop), so that a worker blocked
/// somewhere does not hold the program's end. Used on the main thread only.
class TaskRegistry {
public:
    static constexpr std::chrono::milliseconds kShutdownWait{1000};

    explicit TaskRegistry(std::chrono::milliseconds shutdownWait = kShutdownWait) : shutdownWait_(shutdownWait) {}
    ~TaskRegistry();
    TaskRegistry(const TaskRegistry&) = delete;
    TaskRegistry& operator=(const TaskRegistry&) = delete;

    void Add(std::shared_ptr<detail::TaskState> task);
    void Reap(std::uint64_t id);
    std::size_t Count() const { return tasks_.size(); }
    /// How many of them still run on their threads (the others wait to be reaped).
    std::size_t RunningCount() const;

private:
    std::chrono::milliseconds shutdownWait_;
    std::map<std::uint64_t, std::shared_ptr<detail::TaskState>> tasks_;
};

}  // namespace mv::tasks
