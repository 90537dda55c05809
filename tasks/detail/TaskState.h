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

/// Everything a task's owner side and its thread share. Owned on the main thread (by the task
/// control and the loop's registry), so the thread is always joined there.
struct TaskState {
    TaskState(MainLoop& loop, std::unique_ptr<Worker> worker, std::string name);

    MainLoop& loop;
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

    std::jthread thread;
};

}  // namespace detail
}  // namespace mv::tasks
