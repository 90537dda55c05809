#pragma once

#include "tasks/TaskMessage.h"
#include "tasks/TaskParameters.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>

namespace mv::tasks {

namespace detail {
struct TaskState;
}

/// The worker's side of its task: the channel to the owner, the start parameters, the
/// cancellation token, timers and the request to end. Used only on the task's thread.
class Task {
public:
    explicit Task(detail::TaskState& state);

    std::uint64_t UniqueId() const;
    const TaskParameters& Param() const;

    /// Messages to the owner; the owner's handler runs on the main thread, in the order sent.
    void Send(std::uint16_t id);
    void Send(std::uint16_t id, const nlohmann::ordered_json& value);
    void SendText(std::uint16_t id, std::string text);
    /// Takes the next command of the owner without waiting; nothing when there is none or the
    /// channel was closed.
    std::optional<TaskMessage> Receive();

    /// The cancellation token, signalled by the owner.
    std::stop_token CancellationToken() const;
    bool CancellationSignalled() const { return CancellationToken().stop_requested(); }
    /// Sleeps `duration`, returning early (false) when the cancellation token is signalled.
    bool Sleep(std::chrono::milliseconds duration);
    /// Sleeps until `until` or until a command of the owner is waiting; false when the
    /// cancellation token is signalled.
    bool SleepUntilCommand(std::chrono::steady_clock::time_point until);

    /// Asks the task to end once the current message handler returns.
    void Terminate() { terminateRequested_ = true; }
    bool TerminateRequested() const { return terminateRequested_; }

    /// Timer `timerId` delivers the message `messageId` every `interval` to the worker.
    void SetTimer(int timerId, std::chrono::milliseconds interval, std::uint16_t messageId);
    void ClearTimer(int timerId);

    /// Runs the worker's message loop: delivers timer messages until the task is asked to end
    /// or its cancellation token is signalled.
    void RunMessageLoop();

private:
    struct Timer {
        std::chrono::milliseconds interval;
        std::uint16_t messageId;
        std::chrono::steady_clock::time_point due;
    };

    std::optional<std::pair<int, Timer*>> NextTimer();
    bool WaitUntil(std::chrono::steady_clock::time_point until);

    detail::TaskState& state_;
    std::map<int, Timer> timers_;
    bool terminateRequested_ = false;
    std::mutex sleepMutex_;
    std::condition_variable_any sleepSignal_;
};

}  // namespace mv::tasks
