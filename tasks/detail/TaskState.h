#pragma once

#include "tasks/MessageQueue.h"
#include "tasks/TaskParameters.h"
#include "tasks/Worker.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace mv::tasks {

class LoopGate;
class MainLoop;
class TaskControl;

using MessageHandler = std::function<void(TaskControl& task, const TaskMessage& message)>;

namespace detail {

/// Where a task's messages go. Read and written on the main thread only: the worker's thread
/// only passes the shared pointer on inside posted work.
struct OwnerEndpoint {
    TaskControl* control = nullptr;
    MessageHandler handler;
};

/// Everything a task's owner side and its thread share. Owned by the task control, the loop's
/// registry and the running thread, so a thread that the registry gave up waiting for still
/// finds its state. The thread reaches the loop only through the gate.
struct TaskState {
    TaskState(MainLoop& loop, std::unique_ptr<Worker> worker, std::string name);

    MainLoop& loop;  ///< main thread only
    const std::shared_ptr<LoopGate> gate;
    const std::uint64_t id;
    const std::string name;
    TaskParameters parameters;
    MessageQueue inbound;
    std::shared_ptr<OwnerEndpoint> endpoint = std::make_shared<OwnerEndpoint>();
    std::unique_ptr<Worker> worker;
    std::stop_source cancellation;

    std::mutex finishMutex;
    std::condition_variable finishSignal;
    bool finished = false;
    std::string fatalError;  // what escaped the worker, when anything did
    bool reaped = false;     // main thread only: the end was handled after every message of the task

    std::jthread thread;
};

}  // namespace detail
}  // namespace mv::tasks
