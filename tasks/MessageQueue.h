#pragma once

#include "tasks/TaskMessage.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>

namespace mv::tasks {

/// A task's inbound channel: the owner pushes, the worker takes without waiting or waits
/// for the next message. After Close, TryPop answers nothing and further pushes are dropped.
class MessageQueue {
public:
    void Push(TaskMessage message);
    std::optional<TaskMessage> TryPop();
    /// Waits until a message can be taken, `until` has passed or `stop` is signalled.
    void WaitForMessage(std::chrono::steady_clock::time_point until, std::stop_token stop);
    void Close();
    bool Closed() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable_any pushed_;
    std::deque<TaskMessage> messages_;
    bool closed_ = false;
};

}  // namespace mv::tasks
