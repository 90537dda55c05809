/*
 * Holds the state of started tasks by id until their end is handled. Reap removes and joins a
 * single task that has ended, while the destructor cancels all that are left and waits for them
 * within one common limit.
 */
#include "tasks/TaskRegistry.h"

#include "tasks/detail/TaskState.h"

#include <mutex>

namespace mv::tasks {

TaskRegistry::~TaskRegistry() {
    for (auto& [id, task] : tasks_) {
        task->cancellation.request_stop();
        task->inbound.Close();
    }
    // One deadline for all: of 1000 ms, a first task that takes 900 leaves 100 for the rest.
    const auto deadline = std::chrono::steady_clock::now() + shutdownWait_;
    for (auto& [id, task] : tasks_) {
        if (!task->thread.joinable()) {
            continue;
        }
        bool ended = false;
        {
            std::unique_lock lock(task->finishMutex);
            ended = task->finishSignal.wait_until(lock, deadline, [&entry = task] { return entry->finished; });
        }
        if (ended) {
            task->thread.join();
        } else {
            // A joinable jthread joins in its destructor, so without the detach a blocked worker
            // would still hold up the shutdown.
            task->thread.detach();
        }
    }
}

std::size_t TaskRegistry::RunningCount() const {
    std::size_t running = 0;
    for (const auto& [id, task] : tasks_) {
        std::lock_guard lock(task->finishMutex);
        running += task->finished ? 0 : 1;
    }
    return running;
}

void TaskRegistry::Add(std::shared_ptr<detail::TaskState> task) {
    const auto id = task->id;
    tasks_.emplace(id, std::move(task));
}

void TaskRegistry::Reap(std::uint64_t id) {
    auto found = tasks_.find(id);
    if (found == tasks_.end()) {
        return;
    }
    // Hold it until the thread is joined: the owner's control may still keep the state.
    auto task = std::move(found->second);
    tasks_.erase(found);
    // Not joinable when the control's destructor has already joined it.
    if (task->thread.joinable()) {
        task->thread.join();
    }
    task->reaped = true;
}

}  // namespace mv::tasks
