#include "tasks/detail/TaskThread.h"

#include "tasks/DebugOutput.h"
#include "tasks/MainLoop.h"
#include "tasks/Task.h"
#include "tasks/TaskRegistry.h"

#include <exception>

namespace mv::tasks {

void TaskThread::Run(detail::TaskState& state) {
    std::string fatalError;
    try {
        RunWorker(state);
    } catch (const std::exception& error) {
        fatalError = error.what();
    } catch (...) {
        fatalError = "unknown error";
    }
    if (!fatalError.empty()) {
        DebugOutput("Task " + std::to_string(state.id) + " ended by an error: " + fatalError);
    }
    Finish(state, std::move(fatalError));
}

void TaskThread::RunWorker(detail::TaskState& state) {
    Task task(state);
    struct Attachment {
        Worker& worker;
        ~Attachment() { worker.task_ = nullptr; }
    } attachment{*state.worker};
    state.worker->task_ = &task;
    if (state.worker->Initialize()) {
        task.RunMessageLoop();
    }
}

void TaskThread::Finish(detail::TaskState& state, std::string fatalError) {
    try {
        // The worker's clients belong to this thread: release them here.
        state.worker.reset();
    } catch (...) {}
    {
        std::lock_guard lock(state.finishMutex);
        state.finished = true;
        state.fatalError = std::move(fatalError);
    }
    state.finishSignal.notify_all();
    // Posted after every message of the task, so it runs after their handlers; it runs only
    // while the loop exists (the gate is closed before the loop goes).
    state.gate->Post([&loop = state.loop, id = state.id] { loop.Tasks().Reap(id); });
}

}  // namespace mv::tasks
