#pragma once

#include "tasks/Task.h"
#include "tasks/TaskMessage.h"
#include "tasks/Worker.h"
#include "tasks/detail/TaskState.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace mv::tasks {

class MainLoop;

/// The owner's side of a task (main thread only): parameters, the message handler, running,
/// commands through the channel, cancellation and termination.
///
///   auto task = CreateTask(loop, std::make_unique<MyWorker>());
///   task->SetParameter("IP", ip).SetParameter("Index", 0).OnMessage(handler).Unobserved().Run();
///   task->Send(1);
///
/// Messages of the worker reach the handler on the main thread only while this control exists.
/// Destroying the control of an unobserved task leaves the task running to its end; destroying
/// that of an observed one cancels the task and waits for it.
class TaskControl {
public:
    TaskControl(MainLoop& loop, std::unique_ptr<Worker> worker, std::string name);
    ~TaskControl();
    TaskControl(const TaskControl&) = delete;
    TaskControl& operator=(const TaskControl&) = delete;

    std::uint64_t UniqueId() const;
    const std::string& Name() const;

    /// A named start parameter; set before Run.
    template <typename Value>
    TaskControl& SetParameter(const std::string& name, Value value) {
        state_->parameters.Set(name, value);
        return *this;
    }
    TaskControl& OnMessage(MessageHandler handler);
    TaskControl& Unobserved();
    /// Starts the task's thread; a second call does nothing.
    TaskControl& Run();

    /// Commands to the worker; they wait in the channel until the worker takes them.
    void Send(std::uint16_t id);
    void Send(std::uint16_t id, const nlohmann::ordered_json& value);
    void SendText(std::uint16_t id, std::string text);

    /// Signals the task's cancellation token; does not wait.
    void CancelSignal();
    /// Signals the token, closes the channel and waits up to `maxWait` for the task to end;
    /// answers whether it ended.
    bool Terminate(std::chrono::milliseconds maxWait);
    /// Waits up to `maxWait` for the task to end; answers whether it ended.
    bool WaitFor(std::chrono::milliseconds maxWait);
    /// The task's thread has ended (its last messages may still wait for the main loop).
    bool Finished() const;
    /// The task has ended and every message it sent has been handled on the main loop; only
    /// then may an owner drop the control without losing a message.
    bool Ended() const;
    /// What escaped the worker and ended the task, when anything did and the task ended.
    std::optional<std::string> FatalError() const;

private:
    std::shared_ptr<detail::TaskState> state_;
    bool unobserved_ = false;
    bool started_ = false;
};

/// A new task for `worker` on `loop` (not yet running).
std::shared_ptr<TaskControl> CreateTask(MainLoop& loop, std::unique_ptr<Worker> worker, std::string name = {});

}  // namespace mv::tasks
