/*
 * Checks the task layer from parameters and message queues up to whole tasks and timers on a main
 * loop. Most task tests give a scripted worker a body, which a timer starts on the task's thread;
 * messages it sends reach the owner's handler when the test runs the loop. Waiting for a thread to
 * end is therefore separate from delivering its messages, and several tests depend on that
 * difference. Variables that a worker may still touch while its loop is being destroyed are
 * declared outside the loop's scope.
 */
#include "tasks/LoopTimer.h"
#include "tasks/MainLoop.h"
#include "tasks/TaskControl.h"
#include "tasks/TaskRegistry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using mv::tasks::CreateTask;
using mv::tasks::MainLoop;
using mv::tasks::MessageValueKind;
using mv::tasks::Task;
using mv::tasks::TaskControl;
using mv::tasks::TaskMessage;
using mv::tasks::TaskParameterError;
using mv::tasks::TaskParameters;
using mv::tasks::Worker;

namespace {

/// A worker that runs `body` once, when its start timer (id 7, message 99) fires.
class ScriptedWorker : public Worker {
public:
    using Body = std::function<void(Task&)>;
    explicit ScriptedWorker(Body body, std::chrono::milliseconds delay = 10ms)
        : body_(std::move(body)), delay_(delay) {}

    bool Initialize() override {
        CurrentTask()->SetTimer(7, delay_, 99);
        return true;
    }
    void ProcessMessage(const TaskMessage& message) override {
        // Cleared before the body runs, so that a long body cannot be followed by a second message
        // from the same timer.
        CurrentTask()->ClearTimer(7);
        body_(*CurrentTask());
        // Not reached when the body throws; the task then ends through the escaped error.
        CurrentTask()->Terminate();
    }

private:
    Body body_;
    std::chrono::milliseconds delay_;
};

struct Received {
    std::uint16_t id;
    MessageValueKind kind;
    std::string value;
    std::thread::id thread;
};

// The handler keeps a reference to `received`, which must outlive the task. It notes the thread it
// runs on, so a test can tell where messages were delivered.
std::shared_ptr<TaskControl> StartScripted(MainLoop& loop, ScriptedWorker::Body body, std::vector<Received>& received) {
    auto task = CreateTask(loop, std::make_unique<ScriptedWorker>(std::move(body)));
    task->OnMessage([&received](TaskControl&, const TaskMessage& message) {
        received.push_back({message.Id(), message.Kind(), message.AsText(), std::this_thread::get_id()});
    });
    task->Run();
    return task;
}

/// A worker stuck where no stop reaches it until the test releases it; it then sends one
/// message and tells when it is gone.
class StuckWorker : public Worker {
public:
    StuckWorker(std::shared_future<void> release, std::atomic<bool>& entered, std::promise<void>& gone)
        : release_(std::move(release)), entered_(entered), gone_(gone) {}
    // Set in the destructor, so a ready future proves that the worker object itself is going, not
    // just that its wait is over.
    ~StuckWorker() override { gone_.set_value(); }

    bool Initialize() override {
        // Set before the wait, to tell the test that the worker is about to block. The wait that
        // follows watches no stop token.
        entered_ = true;
        release_.wait();
        CurrentTask()->SendText(1, "after the loop");
        return false;
    }

private:
    std::shared_future<void> release_;
    std::atomic<bool>& entered_;
    std::promise<void>& gone_;
};

// Polls without running a main loop, so no message is delivered meanwhile. The last call of `done`
// lets a condition that became true at the deadline still count.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(5ms);
    return done();
}

}  // namespace

TEST(TaskParametersTest, ReadsEachKindAndRaisesOnAnotherKindOrAMissingName) {
    TaskParameters parameters;
    parameters.Set("IP", "127.0.0.2");
    parameters.Set("Index", 3);
    parameters.Set("skipLiveWatch", true);
    EXPECT_EQ(parameters.Text("IP"), "127.0.0.2");
    EXPECT_EQ(parameters.Integer("Index"), 3);
    EXPECT_TRUE(parameters.Boolean("skipLiveWatch"));

    // Each read is wrapped in a function so that it runs inside EXPECT_THROW, and the name tells
    // which case failed.
    struct Case {
        const char* name;
        std::function<void()> read;
    } cases[] = {
        {"text read as integer", [&] { parameters.Integer("IP"); }},
        {"integer read as text", [&] { parameters.Text("Index"); }},
        {"integer read as Boolean", [&] { parameters.Boolean("Index"); }},
        {"Boolean read as integer", [&] { parameters.Integer("skipLiveWatch"); }},
        {"missing name", [&] { parameters.Text("Raw"); }},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(c.read(), TaskParameterError) << c.name;
    }
}

TEST(TaskLayerTest, MessagesReachTheOwnerOnTheMainThreadInOrderWithTheirValues) {
    MainLoop loop;
    std::vector<Received> received;
    auto task = StartScripted(
        loop,
        [](Task& t) {
            t.Send(1);
            t.Send(2, nlohmann::ordered_json{{"ip", "127.0.0.2"}, {"index", 0}});
            t.SendText(3, "plain text");
        },
        received);
    ASSERT_TRUE(loop.RunUntil([&] { return received.size() == 3; }, 5s));
    EXPECT_EQ(received[0].id, 1);
    EXPECT_EQ(received[0].kind, MessageValueKind::None);
    EXPECT_EQ(received[1].id, 2);
    // The text can be compared exactly because ordered_json keeps the keys in the order they were
    // given.
    EXPECT_EQ(received[1].value, R"({"ip":"127.0.0.2","index":0})");
    EXPECT_EQ(received[2].kind, MessageValueKind::Text);
    EXPECT_EQ(received[2].value, "plain text");
    for (const auto& r : received) {
        EXPECT_EQ(r.thread, std::this_thread::get_id());
    }
}

TEST(TaskLayerTest, CommandsSentBeforeTheWorkerStartsWaitAndAreTakenInOrder) {
    MainLoop loop;
    std::vector<Received> received;
    auto task = CreateTask(loop, std::make_unique<ScriptedWorker>(
                                     [](Task& t) {
                                         // Takes commands until Receive answers nothing, echoing
                                         // each one's id and text to the owner.
                                         while (auto command = t.Receive()) {
                                             t.SendText(command->Id(), command->AsText());
                                         }
                                     },
                                     200ms));
    task->OnMessage([&](TaskControl&, const TaskMessage& m) {
        received.push_back({m.Id(), m.Kind(), m.AsText(), {}});
    });
    // Sent before Run, and the body starts 200 ms after that, so the commands have to wait in the
    // task's channel.
    task->Send(1);
    task->SendText(4, "job-1");
    task->Send(2, nlohmann::ordered_json::array({"a", "b"}));
    task->Run();
    ASSERT_TRUE(loop.RunUntil([&] { return received.size() == 3; }, 5s));
    EXPECT_EQ(received[0].id, 1);
    EXPECT_EQ(received[1].value, "job-1");
    EXPECT_EQ(received[2].value, R"(["a","b"])");
}

TEST(TaskLayerTest, ClosedChannelAnswersNothing) {
    mv::tasks::MessageQueue queue;
    queue.Push(TaskMessage::Empty(1));
    queue.Close();
    queue.Push(TaskMessage::Empty(2));
    // Neither message comes out: closing discards access to the one already queued, and the later
    // push adds nothing.
    EXPECT_FALSE(queue.TryPop().has_value());
}

TEST(TaskLayerTest, WaitingForACommandEndsWithAPushTheStopOrTheTimeButNotEarlyOnAClosedChannel) {
    using Clock = std::chrono::steady_clock;
    mv::tasks::MessageQueue queue;
    {
        // It does not matter which thread is first: a push before the wait leaves a message to
        // find, and a later one wakes it. The jthread joins at the end of the block.
        std::jthread owner([&] { queue.Push(TaskMessage::Empty(7)); });
        queue.WaitForMessage(Clock::now() + 60s, {});
    }
    const auto command = queue.TryPop();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->Id(), 7);

    std::stop_source stop;
    {
        std::jthread owner([&] { stop.request_stop(); });
        queue.WaitForMessage(Clock::now() + 60s, stop.get_token());
    }
    EXPECT_TRUE(stop.stop_requested());

    queue.Push(TaskMessage::Empty(8));
    queue.Close();
    const auto before = Clock::now();
    // A closed channel with a message still queued must use up the full 50 ms. Returning at once
    // would make a worker that polls in a loop spin.
    queue.WaitForMessage(before + 50ms, {});
    EXPECT_GE(Clock::now() - before, 50ms);
}

TEST(TaskLayerTest, TimerMessageArrivesOnceWhenTheHandlerClearsItAndTheTaskEndsAfterwards) {
    MainLoop loop;
    std::atomic<int> starts{0};
    // Taken before the task is created, so the 300 ms timer delay lies wholly inside the measured
    // time.
    const auto began = std::chrono::steady_clock::now();
    std::atomic<long long> startedAfterMs{0};
    std::vector<Received> received;
    auto task = CreateTask(loop, std::make_unique<ScriptedWorker>(
                                     [&](Task&) {
                                         ++starts;
                                         startedAfterMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                                              std::chrono::steady_clock::now() - began)
                                                              .count();
                                     },
                                     300ms));
    task->Run();
    ASSERT_TRUE(task->WaitFor(5s));
    EXPECT_EQ(starts, 1);
    EXPECT_GE(startedAfterMs, 300);
    EXPECT_FALSE(task->FatalError().has_value());
}

TEST(TaskLayerTest, CancellationWakesASleepingWorkerAndTerminateWaitsForIt) {
    MainLoop loop;
    // Starts as true, so the final check passes only if Sleep really ran and answered false for
    // being cut short.
    std::atomic<bool> sleptToTheEnd{true};
    auto task = CreateTask(loop, std::make_unique<ScriptedWorker>([&](Task& t) { sleptToTheEnd = t.Sleep(60s); }));
    task->Run();
    // Gives the 10 ms start timer time to fire, so that the stop meets a worker already asleep.
    std::this_thread::sleep_for(100ms);
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(task->Terminate(5s));
    // Far below the 60 s sleep, so a worker that slept on would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_FALSE(sleptToTheEnd);
}

TEST(TaskLayerTest, AnErrorThatEscapesTheWorkerEndsTheTaskSilently) {
    MainLoop loop;
    std::vector<Received> received;
    auto task = StartScripted(
        loop, [](Task&) { throw std::runtime_error("boom"); }, received);
    ASSERT_TRUE(task->WaitFor(5s));
    // Runs the loop after the thread has ended, so that any message on its way would be delivered
    // before the list is checked.
    loop.RunFor(50ms);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(task->FatalError().value_or(""), "boom");
}

TEST(TaskLayerTest, UnobservedTaskRunsOnAfterItsControlIsGoneAndIsReaped) {
    MainLoop loop;
    std::atomic<bool> done{false};
    {
        auto task = CreateTask(loop, std::make_unique<ScriptedWorker>([&](Task& t) {
                                   t.Sleep(100ms);
                                   t.Send(1);  // no control any more: dropped
                                   done = true;
                               }));
        task->Unobserved().Run();
    }
    // Both conditions are needed: `done` shows that the body ran to its end without a control, and
    // the count falls to zero once the loop has reaped the task.
    ASSERT_TRUE(loop.RunUntil([&] { return done && loop.Tasks().Count() == 0; }, 5s));
}

TEST(TaskLayerTest, DestroyingTheLoopCancelsAndJoinsRunningTasks) {
    std::atomic<bool> ended{false};
    {
        MainLoop loop;
        auto task = CreateTask(loop, std::make_unique<ScriptedWorker>([&](Task& t) {
                                   t.Sleep(60s);
                                   ended = true;
                               }));
        task->Unobserved().Run();
        task.reset();
        // Lets the body reach its sleep before the loop is destroyed at the end of this block.
        std::this_thread::sleep_for(50ms);
    }
    // Set after the sleep, so it is true only if the stop woke the worker and the destructor
    // waited for it to finish.
    EXPECT_TRUE(ended);
}

TEST(LoopTimerTest, FiresOnceOrRepeatedlyAndNeverAfterStop) {
    MainLoop loop;
    // Declared after the loop, so both timers are destroyed before the loop they run on.
    mv::tasks::LoopTimer once(loop), repeating(loop);
    int onceCount = 0, repeatCount = 0;
    once.Start(
        20ms, [&] { ++onceCount; }, false);
    repeating.Start(10ms, [&] {
        if (++repeatCount == 3) {
            // Stops the timer from inside its own callback. At 10 ms a tick the 300 ms run has
            // room for many more, so a count of exactly 3 shows that the stop took effect.
            repeating.Stop();
        }
    });
    loop.RunFor(300ms);
    EXPECT_EQ(onceCount, 1);
    EXPECT_EQ(repeatCount, 3);
    EXPECT_FALSE(once.Active());
}

TEST(TaskLayerTest, MessagesOfAThreadThatHasEndedStillReachTheHandlerBeforeTheTaskCountsAsEnded) {
    MainLoop loop;
    std::vector<Received> received;
    auto task = StartScripted(
        loop, [](Task& t) { t.SendText(5, "last words"); }, received);
    // WaitFor returns when the thread has ended and does not deliver its message. The task is then
    // finished but not ended; it counts as ended once the loop has run the handler.
    ASSERT_TRUE(task->WaitFor(5s));
    EXPECT_TRUE(task->Finished());
    EXPECT_FALSE(task->Ended()) << "its message still waits on the main loop";
    ASSERT_TRUE(loop.RunUntil([&] { return task->Ended(); }, 5s));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].value, "last words");
}

TEST(TaskLayerTest, DestroyingTheLoopDoesNotWaitForAWorkerThatIgnoresTheStopAndDropsItsLaterMessages) {
    // These outlive the loop because the stuck worker goes on using them after the loop is gone.
    std::promise<void> release;
    std::atomic<bool> entered{false};
    std::promise<void> gone;
    std::atomic<int> handled{0};
    auto closing = std::chrono::steady_clock::now();
    {
        MainLoop loop;
        auto task = CreateTask(loop, std::make_unique<StuckWorker>(release.get_future().share(), entered, gone));
        task->OnMessage([&handled](TaskControl&, const TaskMessage&) { ++handled; }).Unobserved().Run();
        // Waits without running the loop until the worker is blocked; otherwise the loop could
        // close before the worker got stuck.
        ASSERT_TRUE(WaitUntil([&] { return entered.load(); }, 30s));
        // Taken as the last step of the block, so the time checked below is that of the
        // destructors.
        closing = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 10s);
    // The worker outlives its loop: what it sends now must go nowhere.
    release.set_value();
    // The worker sends its message before it is destroyed, so once this is ready the handler count
    // can be checked.
    EXPECT_EQ(gone.get_future().wait_for(30s), std::future_status::ready);
    EXPECT_EQ(handled, 0);
}
