/*
 * Gives the worker's thread its link to the owner and waits that a cancellation can cut short.
 * Outgoing messages are posted through the gate, and the owner's commands are taken from the
 * inbound queue. RunMessageLoop sleeps until the earliest timer is due and hands its message to
 * the worker, which may change timers or ask to end from inside that call.
 */
#include "tasks/Task.h"

#include "tasks/MainLoop.h"
#include "tasks/TaskControl.h"
#include "tasks/detail/TaskState.h"

namespace mv::tasks {

namespace {

// The posted work holds the endpoint, not the task state, and looks at the control only when it
// runs. A message whose control was destroyed in the meantime is therefore dropped.
void DeliverToOwner(detail::TaskState& state, TaskMessage message) {
    state.gate->Post([endpoint = state.endpoint, message = std::move(message)] {
        if (endpoint->control && endpoint->handler) {
            // A copy: the handler may replace itself or free the control.
            MessageHandler handler = endpoint->handler;
            handler(*endpoint->control, message);
        }
    });
}

}  // namespace

Task::Task(detail::TaskState& state) : state_(state) {}

std::uint64_t Task::UniqueId() const { return state_.id; }

const TaskParameters& Task::Param() const { return state_.parameters; }

void Task::Send(std::uint16_t id) { DeliverToOwner(state_, TaskMessage::Empty(id)); }

void Task::Send(std::uint16_t id, const nlohmann::ordered_json& value) {
    DeliverToOwner(state_, TaskMessage::Json(id, value));
}

void Task::SendText(std::uint16_t id, std::string text) {
    DeliverToOwner(state_, TaskMessage::Text(id, std::move(text)));
}

std::optional<TaskMessage> Task::Receive() { return state_.inbound.TryPop(); }

std::stop_token Task::CancellationToken() const { return state_.cancellation.get_token(); }

bool Task::Sleep(std::chrono::milliseconds duration) { return WaitUntil(std::chrono::steady_clock::now() + duration); }

bool Task::SleepUntilCommand(std::chrono::steady_clock::time_point until) {
    state_.inbound.WaitForMessage(until, CancellationToken());
    return !CancellationSignalled();
}

bool Task::WaitUntil(std::chrono::steady_clock::time_point until) {
    std::unique_lock lock(sleepMutex_);
    // Nothing notifies the signal: only the time or the token ends the wait.
    sleepSignal_.wait_until(lock, CancellationToken(), until, [] { return false; });
    return !CancellationSignalled();
}

void Task::SetTimer(int timerId, std::chrono::milliseconds interval, std::uint16_t messageId) {
    // Setting an id again replaces its timer and counts the interval from now.
    timers_[timerId] = Timer{interval, messageId, std::chrono::steady_clock::now() + interval};
}

void Task::ClearTimer(int timerId) { timers_.erase(timerId); }

std::optional<std::pair<int, Task::Timer*>> Task::NextTimer() {
    std::optional<std::pair<int, Timer*>> next;
    for (auto& [timerId, timer] : timers_) {
        // With equal due times the lower id wins, since the map is walked in ascending order. The
        // pointer leads into timers_ and is valid only until that timer is erased.
        if (!next || timer.due < next->second->due) {
            next = std::pair<int, Timer*>(timerId, &timer);
        }
    }
    return next;
}

void Task::RunMessageLoop() {
    while (!terminateRequested_ && !CancellationSignalled()) {
        auto next = NextTimer();
        if (!next) {
            // Nothing will ever arrive: only cancellation ends the wait.
            WaitUntil(std::chrono::steady_clock::now() + std::chrono::hours(1));
            continue;
        }
        if (!WaitUntil(next->second->due)) {
            continue;
        }
        // The id is copied and the due time moved on before the call, because the handler may
        // clear this very timer.
        const std::uint16_t messageId = next->second->messageId;
        // Counted from the due time, not from now, so lateness does not add up: due at 1000 with
        // an interval of 300 gives 1300 even when handled at 1040. Ticks missed during a long
        // handler follow without a pause.
        next->second->due += next->second->interval;
        state_.worker->ProcessMessage(TaskMessage::Empty(messageId));
    }
}

}  // namespace mv::tasks
