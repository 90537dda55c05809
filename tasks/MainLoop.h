#pragma once

// A standard header first: asio decides how it allocates from the library's configuration
// macros, and every translation unit must decide alike.
#include <cstddef>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

namespace mv::tasks {

class TaskRegistry;

/// The way into a main loop for threads that may outlive it: work posted after the loop has
/// closed the gate is dropped instead of reaching a destroyed context.
class LoopGate {
public:
    explicit LoopGate(asio::io_context& context) : context_(&context) {}

    /// Queues `work` on the loop while the gate is open; answers whether it did.
    template <typename Work>
    bool Post(Work&& work) {
        std::lock_guard lock(mutex_);
        if (!context_) {
            return false;
        }
        asio::post(*context_, std::forward<Work>(work));
        return true;
    }
    void Close() {
        std::lock_guard lock(mutex_);
        context_ = nullptr;
    }

private:
    std::mutex mutex_;
    asio::io_context* context_;
};

/// The program's main loop: owns the io_context that runs on the main thread. Every handler
/// of a worker message, every timer and every posted piece of work runs there.
/// Tasks still running when the loop is destroyed are cancelled; the loop waits for them only
/// briefly (TaskRegistry) and no longer lets them post.
class MainLoop {
public:
    MainLoop();
    ~MainLoop();
    MainLoop(const MainLoop&) = delete;
    MainLoop& operator=(const MainLoop&) = delete;

    asio::io_context& Context() { return context_; }

    /// Queues `work` to run on the main thread; callable from any thread.
    template <typename Work>
    void Post(Work&& work) {
        asio::post(context_, std::forward<Work>(work));
    }

    /// Runs handlers until Stop is called.
    void Run();
    /// Makes Run (and RunUntil) return; callable from any thread.
    void Stop();
    /// Runs handlers until `done` answers true (checked at least every 10 ms) or `timeout`
    /// passes; answers `done()`. For modal waits and tests.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
    /// Runs handlers for `duration`.
    void RunFor(std::chrono::milliseconds duration);

    /// The tasks started on this loop that have not been reaped yet.
    TaskRegistry& Tasks() { return *tasks_; }
    /// What task threads post through; closed when the loop is destroyed.
    const std::shared_ptr<LoopGate>& Gate() const { return gate_; }

private:
    asio::io_context context_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    std::shared_ptr<LoopGate> gate_;
    // Declared last: destroyed first, so that no task posts into a destroyed context.
    std::unique_ptr<TaskRegistry> tasks_;
};

}  // namespace mv::tasks
