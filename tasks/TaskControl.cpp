/*
 * Creates a task's state, starts its thread and steers it from the main thread. The control, the
 * registry and the thread each hold a share of that state, so any of them may go first. Commands
 * travel through the inbound queue, and the end comes back in two steps: the thread sets the
 * finished flag under finishMutex, then the registry marks the task reaped on the main loop.
 */
#include "tasks/TaskControl.h"

#include "tasks/MainLoop.h"
#include "tasks/TaskRegistry.h"
#include "tasks/detail/TaskThread.h"

#include <atomic>

namespace mv::tasks {

namespace detail {

namespace {
// Incremented before use, so the first task gets id 1; the registry keys its map by these ids.
std::atomic<std::uint64_t> lastTaskId{0};
}

TaskState::TaskState(MainLoop& loop, std::unique_ptr<Worker> worker, std::string name)
    : loop(loop), gate(loop.Gate()), id(++lastTaskId), name(std::move(name)), worker(std::move(worker)) {}

}  // namespace detail

TaskControl::TaskControl(MainLoop& loop, std::unique_ptr<Worker> worker, std::string name)
    : state_(std::make_shared<detail::TaskState>(loop, std::move(worker), std::move(name))) {
    state_->endpoint->control = this;
}

TaskControl::~TaskControl() {
    // Cleared first, so that messages still waiting in the main loop find no control and are
    // dropped.
    state_->endpoint->control = nullptr;
    state_->endpoint->handler = nullptr;
    // This join has no time limit: a worker that ignores the token holds the main thread here. The
    // later Reap finds the thread no longer joinable and skips its own join.
    if (started_ && !unobserved_) {
        state_->cancellation.request_stop();
        state_->inbound.Close();
        if (state_->thread.joinable()) {
            state_->thread.join();
        }
    }
}

std::uint64_t TaskControl::UniqueId() const { return state_->id; }

const std::string& TaskControl::Name() const { return state_->name; }

TaskControl& TaskControl::OnMessage(MessageHandler handler) {
    state_->endpoint->handler = std::move(handler);
    return *this;
}

TaskControl& TaskControl::Unobserved() {
    unobserved_ = true;
    return *this;
}

TaskControl& TaskControl::Run() {
    if (started_) {
        return *this;
    }
    started_ = true;
    // Gives the registry its share of the state, so it can still join or detach the thread once
    // the control is gone.
    state_->loop.Tasks().Add(state_);
    // The thread keeps the state alive itself: it may outlive the control and the registry.
    state_->thread = std::jthread([state = state_] { TaskThread::Run(*state); });
    return *this;
}

void TaskControl::Send(std::uint16_t id) { state_->inbound.Push(TaskMessage::Empty(id)); }

void TaskControl::Send(std::uint16_t id, const nlohmann::ordered_json& value) {
    state_->inbound.Push(TaskMessage::Json(id, value));
}

void TaskControl::SendText(std::uint16_t id, std::string text) {
    state_->inbound.Push(TaskMessage::Text(id, std::move(text)));
}

void TaskControl::CancelSignal() { state_->cancellation.request_stop(); }

bool TaskControl::Terminate(std::chrono::milliseconds maxWait) {
    state_->cancellation.request_stop();
    state_->inbound.Close();
    return WaitFor(maxWait);
}

bool TaskControl::WaitFor(std::chrono::milliseconds maxWait) {
    // No thread would ever signal the end of a task that was not started, so the wait would just
    // use up maxWait.
    if (!started_) {
        return true;
    }
    std::unique_lock lock(state_->finishMutex);
    // The condition also covers a task that finished before the wait began, when the notification
    // is already past.
    return state_->finishSignal.wait_for(lock, maxWait, [this] { return state_->finished; });
}

bool TaskControl::Finished() const {
    std::lock_guard lock(state_->finishMutex);
    return state_->finished;
}

// Stays false for a while after Finished turns true, until the main loop runs the posted Reap.
bool TaskControl::Ended() const { return state_->reaped; }

std::optional<std::string> TaskControl::FatalError() const {
    std::lock_guard lock(state_->finishMutex);
    if (!state_->finished || state_->fatalError.empty()) {
        return std::nullopt;
    }
    return state_->fatalError;
}

std::shared_ptr<TaskControl> CreateTask(MainLoop& loop, std::unique_ptr<Worker> worker, std::string name) {
    return std::make_shared<TaskControl>(loop, std::move(worker), std::move(name));
}

}  // namespace mv::tasks
