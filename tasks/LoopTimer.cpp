/*
 * Runs a callback on the main loop after an interval, once or repeatedly, with a fresh shared flag
 * for each Start.
 */
#include "tasks/LoopTimer.h"

namespace mv::tasks {

LoopTimer::LoopTimer(MainLoop& loop) : timer_(loop.Context()) {}

LoopTimer::~LoopTimer() { Stop(); }

void LoopTimer::Start(std::chrono::milliseconds interval, std::function<void()> callback, bool repeat) {
    Stop();
    interval_ = interval;
    callback_ = std::move(callback);
    repeat_ = repeat;
    active_ = std::make_shared<bool>(true);
    Arm();
}

void LoopTimer::Stop() {
    if (active_) {
        *active_ = false;
        active_.reset();
    }
    timer_.cancel();
}

void LoopTimer::Arm() {
    timer_.expires_after(interval_);
    // A wait that had already expired when Stop ran reports no error; its own copy of the flag
    // still silences it, even after a restart.
    timer_.async_wait([this, active = active_](const std::error_code& error) {
        if (error || !*active) {
            return;
        }
        // Armed before the callback runs, so that a Stop inside it also ends the next wait.
        if (repeat_) {
            Arm();
        } else {
            active_.reset();
        }
        // The callback may stop or restart this timer, or destroy it: nothing of `this` after it.
        auto callback = callback_;
        callback();
    });
}

}  // namespace mv::tasks
