/*
 * Runs a worker derived from TParallelBase on a real task and checks its delayed start, its status
 * messages and its command polling. Each test hands a piece of work to the probe worker, starts
 * the task and then runs the main loop or waits for the thread to end. The work runs on the task's
 * thread, so what it shares with the test is atomic or guarded by a mutex, while status messages
 * are collected through the main loop.
 */
#include "tasks/MainLoop.h"
#include "tasks/ParallelBase.h"
#include "tasks/TaskControl.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace std::chrono_literals;
using mv::MSG_TASK_STATUS;
using mv::TParallelBase;
using mv::tasks::MainLoop;
using mv::tasks::TaskControl;
using mv::tasks::TaskMessage;

namespace {

/// A worker whose Start reports the moment it ran and then runs `work`.
class ProbeWorker : public TParallelBase {
public:
    ProbeWorker(std::atomic<int>& starts, std::function<void(ProbeWorker&)> work)
        : starts_(starts), work_(std::move(work)) {}
    void Start() override {
        TParallelBase::Start();
        // Counted before the work begins, so a test that sees a start knows the delay is over even
        // if the work goes on until it is cancelled.
        ++starts_;
        if (work_) {
            work_(*this);
        }
        EndTask();
    }
    using TParallelBase::CancellationSignalled;
    using TParallelBase::PollCommands;
    using TParallelBase::TakeCommand;

private:
    std::atomic<int>& starts_;
    std::function<void(ProbeWorker&)> work_;
};

// The worker keeps a reference to `starts`, so this object must outlive the work it started.
struct WorkerRun {
    MainLoop loop;
    std::atomic<int> starts{0};
    std::vector<TaskMessage> messages;
    std::shared_ptr<TaskControl> task;

    explicit WorkerRun(std::function<void(ProbeWorker&)> work) {
        task = mv::tasks::CreateTask(loop, std::make_unique<ProbeWorker>(starts, std::move(work)));
        task->OnMessage([this](TaskControl&, const TaskMessage& message) { messages.push_back(message); });
    }
};

}  // namespace

TEST(ParallelBaseTest, StartRunsOnceAbout300MsAfterTheTaskBegan) {
    WorkerRun run(nullptr);
    // Taken before Run, so the measured time covers the whole delay; the upper bound leaves room
    // for a slow machine.
    const auto began = std::chrono::steady_clock::now();
    run.task->Run();
    ASSERT_TRUE(run.loop.RunUntil([&] { return run.starts > 0; }, 5s));
    const auto after = std::chrono::steady_clock::now() - began;
    EXPECT_GE(after, 300ms);
    EXPECT_LT(after, 1500ms);
    ASSERT_TRUE(run.task->WaitFor(5s));
    EXPECT_EQ(run.starts, 1);
}

TEST(ParallelBaseTest, StatusIsCompactJsonAndAnErrorSticks) {
    WorkerRun run([](ProbeWorker& worker) {
        worker.ReportStatus();
        worker.SetStatus("working");
        worker.SetData("results", nlohmann::ordered_json::array({1, 2}));
        worker.SetError("failed");
        worker.SetStatus("done");  // after an error: nothing changes, nothing is sent
    });
    run.task->Run();
    ASSERT_TRUE(run.task->WaitFor(5s));
    // The thread has ended, but its messages still wait for the loop to deliver them.
    run.loop.RunFor(50ms);
    std::vector<std::string> texts;
    for (const auto& message : run.messages) {
        EXPECT_EQ(message.Id(), MSG_TASK_STATUS);
        texts.push_back(message.AsText());
    }
    // Five calls give three messages: SetData sends nothing itself, and its results travel with
    // the error that follows.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         R"({"status":"created","error":false})",
                         R"({"status":"working","error":false})",
                         R"({"status":"failed","error":true,"results":[1,2]})",
                     }));
}

TEST(ParallelBaseTest, PollingLoopHandlesCommandsInOrderAsTheyComeNotAtThePassEnd) {
    std::mutex mutex;
    std::vector<std::uint16_t> handled;
    std::atomic<int> passes{0};
    WorkerRun run([&](ProbeWorker& worker) {
        worker.PollCommands(
            [&](const TaskMessage& command) {
                std::lock_guard lock(mutex);
                // The command handler runs on the worker's thread while the test reads the list
                // from its own.
                handled.push_back(command.Id());
            },
            [&] { ++passes; }, 60s);
    });
    run.task->Run();
    ASSERT_TRUE(run.loop.RunUntil([&] { return run.starts > 0; }, 5s));
    run.task->Send(11);
    run.task->Send(12);
    run.task->Send(13);
    const auto count = [&] {
        std::lock_guard lock(mutex);
        return handled.size();
    };
    // The pass lasts 60 s and this wait 10 s, so the commands must be handled within the pass for
    // the test to succeed.
    ASSERT_TRUE(run.loop.RunUntil([&] { return count() == 3; }, 10s));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(handled, (std::vector<std::uint16_t>{11, 12, 13}));
    }
    EXPECT_EQ(passes, 0);      // the periodic work keeps to its pace
    run.task->CancelSignal();  // and the stop ends the pass's wait
    EXPECT_TRUE(run.task->WaitFor(5s));
}

TEST(ParallelBaseTest, PollingLoopDoesThePeriodicWorkOnceAPassWithoutCommands) {
    std::atomic<int> passes{0};
    WorkerRun run(
        [&](ProbeWorker& worker) { worker.PollCommands([](const TaskMessage&) {}, [&] { ++passes; }, 20ms); });
    run.task->Run();
    // Periodic work needs no command to set it off: three passes of 20 ms fit easily into the
    // limit.
    EXPECT_TRUE(run.loop.RunUntil([&] { return passes >= 3; }, 10s));
    run.task->CancelSignal();
    EXPECT_TRUE(run.task->WaitFor(5s));
}
