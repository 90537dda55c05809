#pragma once

#include "tasks/JobData.h"
#include "tasks/ParallelBase.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace mv {

/// The job-loading worker (start parameter "skipLiveWatch"): loads one job of a press host
/// into a TJobData, steps between its measurements and, unless told not to, follows the
/// host's scoring database and loads the job again whenever its scoring snapshot changes.
class TParallelJobLoader : public TParallelBase {
public:
    /// Longest wait for the next byte of a reply while loading: a host that accepts and never
    /// answers must not hold the one loader that serves the page.
    static constexpr std::chrono::milliseconds kReadTimeout{30000};
    /// Read time-out of a live-watch request.
    static constexpr int kFeedTimeoutMs = 2000;

    explicit TParallelJobLoader(std::chrono::milliseconds readTimeout = kReadTimeout);

    void Start() override;

private:
    enum class TSnapshotCheck { Present, Missing, HostSilent };

    void HandleCommand(const tasks::TaskMessage& command);
    void Load(const CouchJson& command);
    /// Check A: whether the scoring database holds the job's (or the sheet side's) snapshot;
    /// HostSilent when the host did not answer within the read time-out.
    TSnapshotCheck CheckSnapshot(const std::string& host, const std::string& name, const std::string& sheetAndSide);
    /// Check B: the index document does not say "number_of_scans" 0 (an unreadable one has scans).
    bool HasScans(const std::string& name);
    /// Fills FData; on a failure sends the error and answers false.
    bool FillJobData(const std::string& host, const std::string& name, const std::string& sheetAndSide, bool reload);
    void ReadIndexAndSnapshot(const std::string& host, const std::string& name, const std::string& sheetAndSide);
    void ReadPressFromJobDatabase(const std::string& jobDbName);
    void ReadShownMeasurement(const std::string& sheetAndSide);
    void StepToMeasurement(std::int64_t step, std::int64_t current);
    void WatchLive();
    void ApplyChanges(const CouchJson& changes);
    void SendJob();
    void SendError(const std::string& text);

    TJobData FData;
    std::string FCurrentHost;
    std::string FCompleteJobName;
    std::string FCurrentName;
    std::string FCurrentSheetAndSide;
    std::string FCurrentSequence;
    CouchJson FSnapshotDoc = CouchJson::object();
    ICouchDBPtr FCouchWatcher;
    std::int64_t FSheetToLoad = 0;
    std::string DBNAME_JOBS;
    bool skipLiveWatch_ = false;
};

}  // namespace mv
