#pragma once

#include <cstdint>
#include <map>
#include <memory>

namespace mv::tasks {

namespace detail {
struct TaskState;
}

/// The running tasks of a main loop, observed or not. A task is reaped (its thread joined) on
/// the main thread once it has ended; at destruction every task left is cancelled and joined.
/// Used on the main thread only.
class TaskRegistry {
public:
    TaskRegistry() = default;
    ~TaskRegistry();
    TaskRegistry(const TaskRegistry&) = delete;
    TaskRegistry& operator=(const TaskRegistry&) = delete;

    void Add(std::shared_ptr<detail::TaskState> task);
    void Reap(std::uint64_t id);
    std::size_t Count() const { return tasks_.size(); }

private:
    std::map<std::uint64_t, std::shared_ptr<detail::TaskState>> tasks_;
};

}  // namespace mv::tasks
