/*
 * Starts one worker task per host and routes commands to it by the host's position in the list.
 * Events come back through one shared handler, which passes on only those whose sender is still in
 * a list of live workers. The destructor empties that list before it signals the workers to stop.
 */
#include "tasks/JobsManager.h"

#include "tasks/JobsMessages.h"
#include "tasks/ParallelJobsThread.h"

#include <algorithm>

namespace mv {

TJobsManager::TJobsManager(tasks::MainLoop& loop, const std::vector<TReportHost>& sources, TCallBackJobs callback,
                           TJobsRetry retry, TJobsTimeouts timeouts)
    : FCallback(std::move(callback)) {
    FThreads.reserve(sources.size());
    // Holds the list by shared pointer and a copy of the callback, not `this`, so an event handled
    // after the manager is gone still finds a valid, empty list and is dropped.
    const auto deliver = [senders = senders_, callback = FCallback](tasks::TaskControl& sender,
                                                                    const tasks::TaskMessage& message) {
        if (std::find(senders->begin(), senders->end(), &sender) != senders->end()) callback(sender, message);
    };
    for (std::size_t i = 0; i < sources.size(); ++i) {
        auto task = tasks::CreateTask(loop, std::make_unique<TParallelJobsThread>(retry, timeouts));
        // Registered before Run, so that the worker's first event already finds its sender in the
        // list.
        senders_->push_back(task.get());
        task->SetParameter("IP", sources[i].ip)
            .SetParameter("Index", static_cast<std::int64_t>(i))
            .OnMessage(deliver)
            .Unobserved()
            .Run();
        // One entry per source, in source order: Worker relies on position i being host i.
        FThreads.push_back(std::move(task));
    }
}

TJobsManager::~TJobsManager() {
    senders_->clear();
    for (const auto& task : FThreads) {
        if (task) {
            task->CancelSignal();
        }
    }
}

tasks::TaskControl* TJobsManager::Worker(int index) const {
    // The sign is tested before the cast, which would turn -1 into a huge index. With three hosts,
    // 0 to 2 are served, while -1 and 3 give null.
    if (index < 0 || static_cast<std::size_t>(index) >= FThreads.size()) {
        return nullptr;
    }
    return FThreads[static_cast<std::size_t>(index)].get();
}

void TJobsManager::GetAllJobs(int index) {
    if (auto* worker = Worker(index)) {
        worker->Send(JOBS_CMD_GET_ALL);
    }
}

void TJobsManager::GetJobSheets(const std::string& jobName, int threadIndex) {
    if (auto* worker = Worker(threadIndex)) {
        worker->SendText(JOBS_CMD_GET_SHEETS, jobName);
    }
}

void TJobsManager::DeleteJobs(const std::string& namesArray, int index) {
    if (auto* worker = Worker(index)) {
        worker->SendText(JOBS_CMD_DELETE, namesArray);
    }
}

void TJobsManager::FetchDailyReport(const std::string& startDate) {
    for (const auto& task : FThreads) {
        task->SendText(JOBS_CMD_DAILY_REPORT, startDate);
    }
}

void TJobsManager::FetchDailyReport(const std::string& startDate, int index) {
    if (auto* worker = Worker(index)) {
        worker->SendText(JOBS_CMD_DAILY_REPORT, startDate);
    }
}

}  // namespace mv
