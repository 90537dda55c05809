#include "tasks/MainLoop.h"

#include "tasks/TaskRegistry.h"

#include <algorithm>

namespace mv::tasks {

MainLoop::MainLoop()
    : work_(asio::make_work_guard(context_)),
      gate_(std::make_shared<LoopGate>(context_)),
      tasks_(std::make_unique<TaskRegistry>()) {}

MainLoop::~MainLoop() {
    // Closed first: a task that outlives the loop must find no context to post into.
    gate_->Close();
    tasks_.reset();
    work_.reset();
}

void MainLoop::Run() {
    context_.restart();
    context_.run();
}

void MainLoop::Stop() { context_.stop(); }

bool MainLoop::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    context_.restart();
    // Short slices: `done` may also depend on what other threads do.
    constexpr auto kSlice = std::chrono::milliseconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        context_.run_one_until(std::min(deadline, std::chrono::steady_clock::now() + kSlice));
        if (context_.stopped()) {
            break;
        }
    }
    return done();
}

void MainLoop::RunFor(std::chrono::milliseconds duration) {
    context_.restart();
    context_.run_for(duration);
}

}  // namespace mv::tasks
