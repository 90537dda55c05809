#include "tasks/TaskRegistry.h"

#include "tasks/detail/TaskState.h"

namespace mv::tasks {

TaskRegistry::~TaskRegistry() {
    for (auto& [id, task] : tasks_) {
        task->cancellation.request_stop();
        task->inbound.Close();
    }
    for (auto& [id, task] : tasks_) {
        if (task->thread.joinable()) {
            task->thread.join();
        }
    }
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
    if (task->thread.joinable()) {
        task->thread.join();
    }
}

}  // namespace mv::tasks
