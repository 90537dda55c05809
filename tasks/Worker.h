#pragma once

#include "tasks/TaskMessage.h"

namespace mv::tasks {

class Task;

/// The object that a task runs on its own thread. The task calls Initialize once when it
/// begins, then ProcessMessage for every message of the task's own timers, until the task is
/// asked to end. A worker touches only its own objects; it reaches its owner through Task.
class Worker {
public:
    virtual ~Worker() = default;

    /// Runs first on the task's thread; answering false ends the task at once.
    virtual bool Initialize() { return true; }
    /// A message of one of the task's own timers (its message table).
    virtual void ProcessMessage(const TaskMessage& message) {}

    /// The running task; null before the task begins and after it ended.
    Task* CurrentTask() const { return task_; }

private:
    friend class TaskThread;
    Task* task_ = nullptr;
};

}  // namespace mv::tasks
