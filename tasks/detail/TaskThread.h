#pragma once

#include "tasks/detail/TaskState.h"

namespace mv::tasks {

/// The body of a task's thread: attaches the worker to its Task, runs Initialize and the
/// message loop, keeps what escapes as the task's fatal error, releases the worker on its own
/// thread and tells the main loop that the task ended.
class TaskThread {
public:
    static void Run(detail::TaskState& state);

private:
    static void RunWorker(detail::TaskState& state);
    static void Finish(detail::TaskState& state, std::string fatalError);
};

}  // namespace mv::tasks
