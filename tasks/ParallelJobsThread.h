#pragma once

#include "tasks/JobListTracker.h"
#include "tasks/ParallelBase.h"

#include <memory>
#include <string>

namespace mv {

/// The job-list worker of one press host (start parameters "IP" and "Index"): probes the host,
/// reports it up or down, chooses and prepares the job index database, then serves the
/// owner's commands once a second and follows the database's changes feed.
class TParallelJobsThread : public TParallelBase {
public:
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
    void DeleteJobs(const std::string& idsText);
    void SendJobSheets(const std::string& jobId);
    void SendDailyReport(const std::string& startDate);
    void FollowChanges();
    void Send(std::uint16_t id, const CouchJson& value);

    int FIndex = 0;
    std::string FURL;
    std::string FIP;
    ICouchDBPtr FCouchWatcher;
    std::string DBNAME_JOBS;
    std::unique_ptr<JobListTracker> jobList_;
};

}  // namespace mv
