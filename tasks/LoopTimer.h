#pragma once

#include "tasks/MainLoop.h"  // first: it settles asio's configuration

#include <asio/steady_timer.hpp>

#include <chrono>
#include <functional>
#include <memory>

namespace mv::tasks {

/// A timer of the main loop: its callback runs on the main thread, once or repeatedly.
/// Stop or destruction guarantees that no further callback runs.
class LoopTimer {
public:
    explicit LoopTimer(MainLoop& loop);
    ~LoopTimer();
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    void Start(std::chrono::milliseconds interval, std::function<void()> callback, bool repeat = true);
    void Stop();
    bool Active() const { return active_ != nullptr; }

private:
    void Arm();

    asio::steady_timer timer_;
    std::chrono::milliseconds interval_{0};
    std::function<void()> callback_;
    bool repeat_ = false;
    // Shared with pending waits: a wait whose flag was cleared does nothing.
    std::shared_ptr<bool> active_;
};

}  // namespace mv::tasks
