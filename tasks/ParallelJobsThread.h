#pragma once

#include "tasks/JobListTracker.h"
#include "tasks/ParallelBase.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

namespace mv {

/// A pause that starts at `first` and doubles after each further failure up to `longest`.
struct TRetryPause {
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;

    /// The pause after a failure that followed the pause `last` (zero: the first failure).
    std::chrono::milliseconds After(std::chrono::milliseconds last) const {
        return last.count() == 0 ? first : std::min(last * 2, longest);
    }
};

/// How a job-list worker waits after failures: `feed` before the changes feed of a host that
/// answers is read again, `probe` before a host that does not answer is tried again.
struct TJobsRetry {
    TRetryPause feed{std::chrono::milliseconds(1000), std::chrono::milliseconds(30000)};
    TRetryPause probe{std::chrono::milliseconds(10000), std::chrono::milliseconds(60000)};
};

/// The job-list worker of one press host (start parameters "IP" and "Index"): probes the host,
/// chooses and prepares the job index database, reports the host up, then serves the owner's
/// commands once a second and follows the database's changes feed. When the host stops
/// answering it is reported down and probed again after a growing pause; when it answers
/// again it is reported up, "resumed" when its job index is the one followed before (the
/// feed goes on from its position), else the whole list is to be read anew. A failing command
/// or feed read of a host that answers is reported (JOBS_MSG_ERROR) and the worker goes on; a
/// whole list that could not be read is read again.
class TParallelJobsThread : public TParallelBase {
public:
    explicit TParallelJobsThread(TJobsRetry retry = {});

    void Start() override;
    /// Serving ends once a request found the host gone.
    bool KeepPolling() const override;

    /// How long the host probe waits for a connection.
    static constexpr int kProbeTimeoutMs = 2500;
    /// Read time-out of a changes-feed request.
    static constexpr int kFeedTimeoutMs = 5000;
    /// How long any other request may go without a byte from the host: a press switched off
    /// in the middle of a request must not hold the worker.
    static constexpr int kRequestIdleTimeoutMs = 10000;

private:
    enum class Link { up, down, failed };

    void ReadParameters();
    /// Probes the host and sets up its job index; reports the host up, or down when it was
    /// not known down yet. `failed`: the set-up failed on a host that answers (reported).
    Link Connect();
    /// Chooses the job index, installs the report design, counts the jobs.
    void SetUpDatabases();
    /// Reports the host down once per outage and leaves the serving loop.
    void GoDown();
    /// Serves commands and the feed until the host goes down or the worker is stopped.
    void Serve();
    /// Waits the probe pause (commands that come meanwhile are dropped, as the owner asks the
    /// host's list and daily results anew when it is up); false when the worker is stopped.
    bool WaitBeforeProbe();
    /// Sends a failure text, unless the host no longer answers: it is then reported down.
    void ReportFailure(const std::string& text);
    bool HostAnswers();
    void ChooseJobsDatabase();
    void HandleCommand(const tasks::TaskMessage& command);
    void RunCommand(const tasks::TaskMessage& command);
    void DeleteJobs(const std::string& idsText);
    void DeleteJob(const std::string& id);
    void SendJobSheets(const std::string& jobId);
    void SendDailyReport(const std::string& startDate);
    /// Reads the whole list; after a failure it is read again, after the feed pause.
    void ReadWholeList();
    void FollowChanges();
    /// After a failed list or feed read: reports the host down when it no longer answers, else
    /// reports the first failure of a run of failed reads and sets when to read again.
    void AfterReadFailure(const std::string& message);
    /// Reads the whole list anew when the job index was recreated or restored meanwhile.
    void ReloadWhenReplaced();
    void Send(std::uint16_t id, const CouchJson& value);

    int FIndex = 0;
    std::string FURL;
    std::string FIP;
    ICouchDBPtr FCouchWatcher;
    std::string DBNAME_JOBS;
    std::unique_ptr<JobListTracker> jobList_;
    TJobsRetry retry_;
    /// Zero while the list and feed reads succeed; else the pause taken after the last failure.
    std::chrono::milliseconds feedPause_{0};
    std::chrono::steady_clock::time_point nextFeedRead_{};
    /// When the job index is next checked for having been made anew while the host answered.
    static constexpr std::chrono::seconds kIdentityCheckInterval{10};
    std::chrono::steady_clock::time_point nextIdentityCheck_{};
    /// Zero while the host answers; else the pause taken before the last probe.
    std::chrono::milliseconds probePause_{0};
    /// Whether the owner was last told the host is down.
    bool reportedDown_ = false;
    /// Set when a request found the host gone: the serving loop ends.
    bool lost_ = false;
    /// Whether the host was reported up once: a later set-up failure is part of an outage.
    bool everUp_ = false;
    /// The job index was found recreated or restored and is not set up anew yet.
    bool replaced_ = false;
    /// The owner asked for the whole list and it was not read whole yet.
    bool listPending_ = false;
};

}  // namespace mv
