/*
 * Carries a worker from its start message to the end of its task and holds the state it reports.
 * Initialize arms a timer, whose message reaches Start through ProcessMessage; a derived Start
 * then works on the same thread, often inside PollCommands, which alternates between commands and
 * periodic work. Status changes gather in one JSON object that is sent whole. The reporting and
 * polling methods ask for the task anew and cope with there being none.
 */
#include "tasks/ParallelBase.h"

namespace mv {

namespace {
constexpr int kStartTimer = 1;
constexpr std::chrono::milliseconds kStartDelay{300};
}  // namespace

TParallelBase::TParallelBase() : TParallelBase(TCouchClientOptions{}) {}

TParallelBase::TParallelBase(const TCouchClientOptions& couchOptions)
    : FCouch(CreateCouchDBIndy(kLocalCouchRoot, couchOptions)),
      currentStatus({{"status", "created"}, {"error", false}}) {}

bool TParallelBase::Initialize() {
    // A request waiting for a server that never answers must not outlive the owner's stop.
    FCouch->SetStopToken(CurrentTask()->CancellationToken());
    CurrentTask()->SetTimer(kStartTimer, kStartDelay, MSG_TASK_START);
    return true;
}

void TParallelBase::ProcessMessage(const tasks::TaskMessage& message) {
    if (message.Id() == MSG_TASK_START) {
        Start();
    }
}

void TParallelBase::Start() { CurrentTask()->ClearTimer(kStartTimer); }

bool TParallelBase::NoErrors() const { return !currentStatus.value("error", false); }

void TParallelBase::SetError(const std::string& errorId) {
    currentStatus["error"] = true;
    currentStatus["status"] = errorId;
    ReportStatus();
}

void TParallelBase::SetStatus(const std::string& statusId) {
    // An error sticks: after SetError("x"), SetStatus("done") neither changes the object nor sends
    // it. A later SetError still replaces the text.
    if (NoErrors()) {
        currentStatus["status"] = statusId;
        ReportStatus();
    }
}

// The value goes out with the next report, so it has to be stored before the SetStatus or SetError
// that should carry it.
void TParallelBase::SetData(const std::string& key, const nlohmann::ordered_json& data) { currentStatus[key] = data; }

void TParallelBase::ReportStatus() {
    if (auto* task = CurrentTask()) {
        task->SendText(MSG_TASK_STATUS, currentStatus.dump());
    }
}

void TParallelBase::ReportString(const std::string& largeString) {
    if (auto* task = CurrentTask()) {
        task->SendText(MSG_TASK_STATUS, largeString);
    }
}

void TParallelBase::EndTask() {
    if (auto* task = CurrentTask()) {
        task->Terminate();
    }
}

void TParallelBase::PollCommands(const std::function<void(const tasks::TaskMessage&)>& handleCommand,
                                 const std::function<void()>& periodicWork, std::chrono::milliseconds pass) {
    using Clock = std::chrono::steady_clock;
    while (!CancellationSignalled() && KeepPolling()) {
        // The deadline is fixed before the waiting starts, so commands do not postpone the
        // periodic work: with a pass of 1000 ms and a command handled by 400 ms, the next wait
        // lasts at most 600 ms. Time spent in the periodic work is not counted, as the next
        // deadline is taken after it.
        const auto passEnd = Clock::now() + pass;
        do {
            if (!WaitInPass(passEnd)) {
                return;
            }
            if (auto command = TakeCommand()) {
                handleCommand(*command);
                if (!KeepPolling()) return;
            }
        } while (Clock::now() < passEnd);
        periodicWork();
    }
}

bool TParallelBase::WaitInPass(std::chrono::steady_clock::time_point passEnd) {
    auto* task = CurrentTask();
    // The task is asked for again after the sleep, because it may have gone while the worker
    // waited.
    return task && task->SleepUntilCommand(passEnd) && CurrentTask() != nullptr;
}

std::optional<tasks::TaskMessage> TParallelBase::TakeCommand() {
    auto* task = CurrentTask();
    return task ? task->Receive() : std::nullopt;
}

ICouchDBPtr TParallelBase::CreateTaskClient(const std::string& rootAddress, const TCouchClientOptions& options) const {
    ICouchDBPtr client = CreateCouchDBIndy(rootAddress, options);
    if (auto* task = CurrentTask()) {
        client->SetStopToken(task->CancellationToken());
    }
    return client;
}

bool TParallelBase::CancellationSignalled() const {
    auto* task = CurrentTask();
    // Having no task counts as cancelled, which ends the polling loop.
    return !task || task->CancellationSignalled();
}

}  // namespace mv
