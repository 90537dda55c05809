#pragma once

#include "tasks/MainLoop.h"
#include "tasks/ParallelJobsThread.h"
#include "tasks/ReportHost.h"
#include "tasks/TaskControl.h"

#include <memory>
#include <string>
#include <vector>

namespace mv {

/// The owner's handler of the job-list workers' events: runs on the main thread with the
/// worker's task control and the message (JOBS_MSG_* id and value).
using TCallBackJobs = tasks::MessageHandler;

/// One job-list worker per configured press host, in host-list order (entry i serves host i).
/// Created and used on the main thread; its operations only post commands. Only its own
/// workers' events reach the owner, and none of a worker once cancelled.
class TJobsManager {
public:
    TJobsManager(tasks::MainLoop& loop, const std::vector<TReportHost>& sources, TCallBackJobs callback,
                 TJobsRetry retry = {}, TJobsTimeouts timeouts = {});
    /// Signals every worker's cancellation token and returns without waiting; events that the
    /// workers still send are not delivered.
    ~TJobsManager();
    TJobsManager(const TJobsManager&) = delete;
    TJobsManager& operator=(const TJobsManager&) = delete;

    /// JOBS_CMD_GET_ALL to the worker of host `index`.
    void GetAllJobs(int index);
    /// JOBS_CMD_GET_SHEETS with the job id to the worker of host `threadIndex`.
    void GetJobSheets(const std::string& jobName, int threadIndex);
    /// JOBS_CMD_DELETE with a JSON array of job ids (text) to the worker of host `index`: the
    /// jobs of one host, as hosts may hold jobs of the same ids.
    void DeleteJobs(const std::string& namesArray, int index);
    /// JOBS_CMD_DAILY_REPORT with the start date to every worker.
    void FetchDailyReport(const std::string& startDate);
    /// JOBS_CMD_DAILY_REPORT with the start date to the worker of host `index` only.
    void FetchDailyReport(const std::string& startDate, int index);

    std::size_t WorkerCount() const { return FThreads.size(); }

private:
    /// The worker of host `index`; null when there is none (the command is then dropped).
    tasks::TaskControl* Worker(int index) const;

    /// The workers whose events reach the owner: the owner's handler is told which worker sent
    /// an event, and one that was cancelled is no longer among these.
    using Senders = std::vector<const tasks::TaskControl*>;

    TCallBackJobs FCallback;
    std::vector<std::shared_ptr<tasks::TaskControl>> FThreads;
    std::shared_ptr<Senders> senders_ = std::make_shared<Senders>();
};

}  // namespace mv
