/*
 * Hands messages from the owner to the worker in the order they were pushed; one mutex guards both
 * the deque and the closed flag, so no push can slip in after Close has emptied the queue.
 */
#include "tasks/MessageQueue.h"

namespace mv::tasks {

void MessageQueue::Push(TaskMessage message) {
    {
        std::lock_guard lock(mutex_);
        if (closed_) return;
        messages_.push_back(std::move(message));
    }
    // Notified after the lock is released, so the woken waiter need not block on it.
    pushed_.notify_all();
}

std::optional<TaskMessage> MessageQueue::TryPop() {
    std::lock_guard lock(mutex_);
    if (closed_ || messages_.empty()) {
        return std::nullopt;
    }
    TaskMessage message = std::move(messages_.front());
    messages_.pop_front();
    return message;
}

void MessageQueue::WaitForMessage(std::chrono::steady_clock::time_point until, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    pushed_.wait_until(lock, stop, until, [this] { return !closed_ && !messages_.empty(); });
}

void MessageQueue::Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    messages_.clear();
}

bool MessageQueue::Closed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

}  // namespace mv::tasks
