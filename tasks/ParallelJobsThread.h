#pragma once

#include "tasks/JobListTracker.h"
#include "tasks/ParallelBase.h"

#include <chrono>
#include <memory>
#include <string>

namespace mv {

/// The pause before the changes feed is read again after a failed read: `first` after the
/// first failure, doubled after each further one up to `longest`.
struct TFeedRetryPause {
    std::chrono::milliseconds first{1000};
    std::chrono::milliseconds longest{30000};
};

/// The job-list worker of one press host (start parameters "IP" and "Index"): probes the host,
/// reports it up or down, chooses and prepares the job index database, then serves the
/// owner's commands once a second and follows the database's changes feed. A failing command
/// or feed read is reported (JOBS_MSG_ERROR) and the worker goes on; the feed is read again
/// after a growing pause, so a press that restarts is followed again.
class TParallelJobsThread : public TParallelBase {
public:
    explicit TParallelJobsThread(TFeedRetryPause feedRetry = {}) : feedRetry_(feedRetry) {}

    void Start() override;

    /// How long the host probe waits for a connection.
    static constexpr int kProbeTimeoutMs = 2500;
    /// Read time-out of a changes-feed request.
    static constexpr int kFeedTimeoutMs = 5000;

private:
    /// False when the host is down (reported) or its databases could not be set up (reported).
    bool Connect();
    void ChooseJobsDatabase();
    void HandleCommand(const tasks::TaskMessage& command);
    void RunCommand(const tasks::TaskMessage& command);
    void DeleteJobs(const std::string& idsText);
    void DeleteJob(const std::string& id);
    void SendJobSheets(const std::string& jobId);
    void SendDailyReport(const std::string& startDate);
    void FollowChanges();
    /// Reports the first failure of a run of failed feed reads and sets when to read again.
    void PauseAfterFeedError(const std::string& message);
    void Send(std::uint16_t id, const CouchJson& value);

    int FIndex = 0;
    std::string FURL;
    std::string FIP;
    ICouchDBPtr FCouchWatcher;
    std::string DBNAME_JOBS;
    std::unique_ptr<JobListTracker> jobList_;
    TFeedRetryPause feedRetry_;
    /// Zero while the feed reads succeed; else the pause taken after the last failure.
    std::chrono::milliseconds feedPause_{0};
    std::chrono::steady_clock::time_point nextFeedRead_{};
};

}  // namespace mv
