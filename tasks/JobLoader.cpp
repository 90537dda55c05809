/*
 * Turns the owner's load, reload and step requests into commands for one worker task, and the
 * worker's messages back into calls of one callback. A load waits in a queue behind a timer, and
 * whatever is asked meanwhile queues up after it, so the worker gets commands in call order.
 * Reloading and stepping do nothing until a load has named a job.
 */
#include "tasks/JobLoader.h"

#include "tasks/JobLoaderMessages.h"
#include "tasks/ParallelJobLoader.h"

namespace mv {

TJobLoader::TJobLoader(tasks::MainLoop& loop, TCallBackJobLoader callback, bool skipLiveWatch,
                       std::chrono::milliseconds readTimeout)
    : FCallback(std::move(callback)), delay_(loop.Context()) {
    FThread = tasks::CreateTask(loop, std::make_unique<TParallelJobLoader>(readTimeout));
    FThread->SetParameter("skipLiveWatch", skipLiveWatch)
        .OnMessage([this](tasks::TaskControl&, const tasks::TaskMessage& message) { HandleMessage(message); })
        .Unobserved()
        .Run();
}

TJobLoader::~TJobLoader() {
    delay_.cancel();
    FThread->CancelSignal();
}

void TJobLoader::LoadJob(const std::string& host, const std::string& name, const std::string& sheetAndSide) {
    const CouchJson command{
        {"host", host}, {"name", name}, {"sheetAndSide", sheetAndSide}, {"sheetToLoad", FSheetToLoad}};
    // The command already holds the sheet number, so a later SetSeetNumberToLoad does not alter a
    // load that is still held.
    FCurrentName = name;
    FCurrentHost = host;
    FCurrentSheetAndSide = sheetAndSide;
    // The load goes out no earlier than kLoadDelay from now, without blocking the main loop.
    held_.push_back([this, command] { FThread->Send(LOADER_CMD_LOAD, command); });
    // A new expiry aborts the wait still pending, whose handler then gets an error and sends
    // nothing. Loads asked at 0 and 150 ms thus both go out at about 350 ms, in that order.
    delay_.expires_after(kLoadDelay);
    delay_.async_wait([this](const std::error_code& error) {
        if (!error) {
            SendHeld();
        }
    });
}

void TJobLoader::Reload() {
    if (FCurrentName.empty()) {
        return;
    }
    const CouchJson command{
        {"host", FCurrentHost}, {"name", FCurrentName}, {"sheetAndSide", FCurrentSheetAndSide}, {"reload", true}};
    SendInOrder([this, command] { FThread->Send(LOADER_CMD_LOAD, command); });
}

void TJobLoader::SetSeetNumberToLoad(int number) { FSheetToLoad = number; }

void TJobLoader::LoadMeasurementAround(const std::string& payload) {
    if (FCurrentName.empty()) {
        return;
    }
    SendInOrder([this, payload] { FThread->SendText(LOADER_CMD_AROUND, payload); });
}

void TJobLoader::SendInOrder(std::function<void()> send) {
    // An empty queue means that no load is waiting, so nothing can be overtaken.
    if (held_.empty()) {
        send();
    } else {
        held_.push_back(std::move(send));
    }
}

void TJobLoader::SendHeld() {
    while (!held_.empty()) {
        // Taken off the queue before it runs, so that a send that throws is not repeated by the
        // next flush.
        auto send = std::move(held_.front());
        held_.pop_front();
        send();
    }
}

void TJobLoader::HandleMessage(const tasks::TaskMessage& message) {
    switch (message.Id()) {
    case LOADER_MSG_ERROR:
        FCallback(CouchJson::object(), message.AsText(), "");
        break;
    case LOADER_MSG_JOB:
        FCallback(message.AsJson(), "", "");
        break;
    case LOADER_MSG_SHEET:
        FCallback(message.AsJson(), "", "sheet");
        break;
    default:
        break;
    }
}

}  // namespace mv
