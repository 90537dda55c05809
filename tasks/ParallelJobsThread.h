#pragma once

#include "tasks/JobListTracker.h"
#include "tasks/JobsHostState.h"
#include "tasks/ParallelBase.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace mv {

/// How long a job-list worker waits for its host.
struct TJobsTimeouts {
    /// How long the host probe waits for a connection.
    int probeMs = 2500;
    /// Read time-out of a changes-feed request.
    int feedMs = 5000;
    /// How long any other request may go without a byte from the host: a press switched off
    /// in the middle of a request must not hold the worker.
    int requestIdleMs = 10000;
    /// How long a view query may wait for the first byte of its reply: the press builds a
    /// view on its first query, which takes minutes for tens of thousands of jobs.
    int viewFirstByteMs = 20 * 60 * 1000;
};

/// The job-list worker of one press host (start parameters "IP" and "Index"). Its host's
/// state (JobsHostState) leads it: down (probed again after a growing pause), setting up (the
/// job index chosen, given the report design and counted; "preparing" is reported before),
/// reading the whole list and following its changes feed while it serves the owner's commands.
/// The host is reported up once set up, "resumed" when its job index is the one followed
/// before (the feed goes on from its position), else the owner asks for the whole list anew.
/// A set-up that fails or times out is tried again as a host that is down, and told as what
/// is wrong with a host that answers (JOBS_MSG_HOST_UNUSABLE). A failing command or read of a
/// host that answers, a busy server's refusal among them, is reported (JOBS_MSG_ERROR, once a
/// run of failures) and the worker goes on with the rows it holds; the whole list and daily
/// results are asked again until they come. A job index that may have been made anew (gone, a
/// position it does not know, without the mark the worker left in it, a count that disagrees
/// with the rows held) is set up and read whole again.
class TParallelJobsThread : public TParallelBase {
public:
    explicit TParallelJobsThread(TJobsRetry retry = {}, TJobsTimeouts timeouts = {});

    void Start() override;
    /// Serving ends once the host is no longer read or followed.
    bool KeepPolling() const override;

    /// How often a followed job index is checked for having been made anew.
    static constexpr std::chrono::seconds kIdentityCheckInterval{5};

private:
    /// Daily results asked for and not sent yet.
    struct PendingDailyResults {
        std::string startDate;
        std::chrono::milliseconds pause{0};
        std::chrono::steady_clock::time_point due{};
    };

    void ReadParameters();
    /// Waits for the probe time (dropping commands: the owner asks the host's list and daily
    /// results anew when it is up) and probes; false when the worker is stopped.
    bool Probe();
    /// Sets up the job index and reports the host up.
    void SetUp();
    /// Chooses the job index, installs the report design, counts the jobs.
    void SetUpDatabases();
    /// Whether the job index set up is the one followed before.
    bool Resumable();
    /// Serves commands and the feed while the host is read or followed.
    void Serve();
    void ServePass();
    /// Moves the host's state on and tells the owner what the change asks for.
    void Change(HostEvent event, const std::string& failure = {});
    /// After a failed request: whether the host still answers; when it does not, it is down.
    bool StillAnswers();
    /// After a failed request: the host is down when it no longer answers, else `event` with
    /// the failure text happened.
    void AfterFailure(HostEvent event, const std::string& failure);
    bool HostAnswers();
    void ChooseJobsDatabase();
    void HandleCommand(const tasks::TaskMessage& command);
    void RunCommand(const tasks::TaskMessage& command);
    void DeleteJobs(const std::string& idsText);
    void DeleteJob(const std::string& id);
    void SendJobSheets(const std::string& jobId);
    void SendDailyResults();
    void ReadWholeList();
    void FollowChanges();
    /// Checks, when due, whether the followed job index was made anew; true when it was.
    bool ReplacedMeanwhile();
    void AfterFeedFailure(const std::exception& error);
    /// Whether a failed feed read or check says that the job index may have been made anew.
    bool MayBeMadeAnew(const std::exception& error);
    /// Whether the job index database no longer exists (it is to be made anew).
    bool JobIndexGone();
    /// Forgets the list: the job index is set up and read whole again.
    void Replace();
    void Send(std::uint16_t id, const CouchJson& value);
    CouchJson HostReport() const;

    int FIndex = 0;
    std::string FURL;
    std::string FIP;
    ICouchDBPtr FCouchWatcher;
    std::string DBNAME_JOBS;
    std::unique_ptr<JobListTracker> jobList_;
    TJobsRetry retry_;
    TJobsTimeouts timeouts_;
    JobsHostState state_;
    std::optional<PendingDailyResults> dailyResults_;
    /// When the followed job index is next checked for having been made anew.
    std::chrono::steady_clock::time_point nextIdentityCheck_{};
};

}  // namespace mv
