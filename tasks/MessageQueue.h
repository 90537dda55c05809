#pragma once

#include "tasks/TaskMessage.h"

#include <deque>
#include <mutex>
#include <optional>

namespace mv::tasks {

/// A task's inbound channel: the owner pushes, the worker takes without waiting.
/// After Close, TryPop answers nothing and further pushes are dropped.
class MessageQueue {
public:
    void Push(TaskMessage message);
    std::optional<TaskMessage> TryPop();
    void Close();
    bool Closed() const;

private:
    mutable std::mutex mutex_;
    std::deque<TaskMessage> messages_;
    bool closed_ = false;
};

}  // namespace mv::tasks
