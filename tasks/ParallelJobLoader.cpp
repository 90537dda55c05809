/*
 * Answers load and step commands for one page and reloads the shown job when its snapshot changes.
 * The polling loop passes commands to Load or StepToMeasurement and calls WatchLive between them,
 * one after the other on the task's thread, so the members need no lock. FillJobData gathers
 * index, snapshot, press and sheet into FData; the names and the sequence it records tell
 * WatchLive what to follow. Failed loads and steps are sent as error messages and leave the loop
 * running.
 */
#include "tasks/ParallelJobLoader.h"

#include "tasks/JobDataBuilder.h"
#include "tasks/JobLoaderMessages.h"

#include <stdexcept>

namespace mv {

namespace {

constexpr const char* kScoringDb = "morvena-scoring";
constexpr const char* kNotAvailable = "Report is not available for selected job";
constexpr const char* kLoadErrorPrefix = "Error loading report job: ";
constexpr const char* kMeasurementErrorPrefix = "Error loading measurement: ";

std::string HostRoot(const std::string& host) { return "http://" + host + ":5984"; }

/// Points a client at a press host; "none" keeps the configured account.
void PointAt(ICouchDB& couch, const std::string& host) { couch.SetNewCredentials(HostRoot(host), "none", "none"); }

std::string TextMember(const CouchJson& object, const char* key) {
    return jobdata::TextOf(jobdata::MemberOf(object, key));
}

TCouchClientOptions LoaderClientOptions(std::chrono::milliseconds readTimeout) {
    TCouchClientOptions options;
    options.requestReadTimeoutMs = static_cast<std::int32_t>(readTimeout.count());
    return options;
}

}  // namespace

TParallelJobLoader::TParallelJobLoader(std::chrono::milliseconds readTimeout)
    : TParallelBase(LoaderClientOptions(readTimeout)) {}

void TParallelJobLoader::Start() {
    TParallelBase::Start();
    auto endTask = EndTaskOnExit();

    // Made here and not in the constructor, because the client takes its stop token from the
    // current task. Being separate, it can be pointed at a host without touching FCouch.
    FCouchWatcher = CreateTaskClient(kLocalCouchRoot);
    DBNAME_JOBS = "morvena-jobs";
    skipLiveWatch_ = CurrentTask()->Param().Boolean("skipLiveWatch");
    // Returns when the polling ends; the guard above then ends the task.
    PollCommands([this](const tasks::TaskMessage& command) { HandleCommand(command); }, [this] { WatchLive(); });
}

void TParallelJobLoader::HandleCommand(const tasks::TaskMessage& command) {
    // A command that cannot be read is answered like a failed load or step, so the worker
    // that serves the page never ends on a bad value.
    switch (command.Id()) {
    case LOADER_CMD_LOAD:
        try {
            Load(command.AsJson());
        } catch (const std::exception& error) {
            SendError(kLoadErrorPrefix + std::string(error.what()));
        }
        break;
    case LOADER_CMD_AROUND:
        try {
            const CouchJson payload = command.AsJson();
            StepToMeasurement(jobdata::IntegerOf(jobdata::MemberOf(payload, "isPlus")),
                              jobdata::IntegerOf(jobdata::MemberOf(payload, "current")));
        } catch (const std::exception& error) {
            SendError(kMeasurementErrorPrefix + std::string(error.what()));
        }
        break;
    default:
        break;
    }
}

void TParallelJobLoader::Load(const CouchJson& command) {
    const std::string host = TextMember(command, "host");
    const std::string name = TextMember(command, "name");
    const std::string sheetAndSide = TextMember(command, "sheetAndSide");
    // A silent host would only make check B wait as long again, and a failed check B counts
    // as having scans: the answer is the same without it.
    const TSnapshotCheck snapshot = CheckSnapshot(host, name, sheetAndSide);
    // HasScans is asked only when the snapshot is missing. A job without a snapshot is still
    // loaded if its index says 0 scans, as there is nothing to score yet; with 12 scans it is
    // refused.
    if (snapshot == TSnapshotCheck::HostSilent || (snapshot == TSnapshotCheck::Missing && HasScans(name))) {
        SendError(kNotAvailable);
        return;
    }
    // Set before the fill, which picks the measurement to show by it. It stays in force for later
    // live reloads.
    FSheetToLoad = jobdata::IntegerOf(jobdata::MemberOf(command, "sheetToLoad"));
    const CouchJson& reload = jobdata::MemberOf(command, "reload");
    // Only a real JSON Boolean counts: the text "true" or the number 1 is taken as no reload.
    if (FillJobData(host, name, sheetAndSide, reload.is_boolean() && reload.get<bool>())) {
        SendJob();
    }
}

TParallelJobLoader::TSnapshotCheck TParallelJobLoader::CheckSnapshot(const std::string& host, const std::string& name,
                                                                     const std::string& sheetAndSide) {
    try {
        PointAt(*FCouch, host);
        if (!sheetAndSide.empty() && FCouch->IsDocumentAvailable(kScoringDb, jobdata::SnapshotId(name, sheetAndSide))) {
            return TSnapshotCheck::Present;
        }
        // The snapshot of the whole job is enough even when a sheet side was asked for.
        return FCouch->IsDocumentAvailable(kScoringDb, name) ? TSnapshotCheck::Present : TSnapshotCheck::Missing;
    } catch (const EHttpReadTimeout&) {
        // This handler has to stand before the general one, or a silent host would be taken for a
        // missing snapshot and Load would ask it again.
        return TSnapshotCheck::HostSilent;
    } catch (const std::exception&) {
        return TSnapshotCheck::Missing;
    }
}

bool TParallelJobLoader::HasScans(const std::string& name) {
    try {
        const CouchJson index = FCouch->GetDocument(DBNAME_JOBS, name);
        return jobdata::IntegerOf(jobdata::MemberOf(index, "number_of_scans")) != 0;
    } catch (const std::exception&) {
        return true;
    }
}

bool TParallelJobLoader::FillJobData(const std::string& host, const std::string& name, const std::string& sheetAndSide,
                                     bool reload) {
    try {
        ReadIndexAndSnapshot(host, name, sheetAndSide);
        FCurrentSequence = jobdata::SequenceText(jobdata::MemberOf(FCouch->GetDatabaseInfo(kScoringDb), "update_seq"));
        jobdata::ApplyIndex(FData, FData.index, sheetAndSide);
        // Asked once the index has been applied, so the job's own database is consulted only when
        // the press is still missing.
        if (jobdata::PressMissing(FData)) {
            ReadPressFromJobDatabase(TextMember(FData.index, "db_name"));
        }
        jobdata::ApplySnapshot(FData, FSnapshotDoc);
        ReadShownMeasurement(sheetAndSide);
        FData.isReload = reload;
        // FData is filled in place, and a failure on the way leaves it partly renewed; callers
        // therefore send the job only after true.
        return true;
    } catch (const std::exception& error) {
        SendError(kLoadErrorPrefix + std::string(error.what()));
        return false;
    }
}

void TParallelJobLoader::ReadIndexAndSnapshot(const std::string& host, const std::string& name,
                                              const std::string& sheetAndSide) {
    PointAt(*FCouch, host);
    try {
        FData.index = FCouch->GetDocument(DBNAME_JOBS, name);
    } catch (const std::exception&) {
        // The short text replaces the client's own and gets a prefix in FillJobData: "Error
        // loading report job: Error reading job index".
        throw std::runtime_error("Error reading job index");
    }
    try {
        // Recorded only after the index was read, so a job with an unreadable index does not
        // displace the one being watched.
        FCurrentName = name;
        FCurrentHost = host;
        FCurrentSheetAndSide = sheetAndSide;
        // This is the id that ApplyChanges compares changes with. It is the plain job name unless
        // a snapshot of the sheet side exists.
        FCompleteJobName = name;
        if (!sheetAndSide.empty() && FCouch->IsDocumentAvailable(kScoringDb, jobdata::SnapshotId(name, sheetAndSide))) {
            FCompleteJobName = jobdata::SnapshotId(name, sheetAndSide);
        }
        // Emptied first, so a job without a snapshot does not inherit the previous job's.
        FSnapshotDoc = CouchJson::object();
        if (FCouch->IsDocumentAvailable(kScoringDb, FCompleteJobName)) {
            FSnapshotDoc = FCouch->GetDocument(kScoringDb, FCompleteJobName);
        }
    } catch (const std::exception&) {
        throw std::runtime_error("Error reading snapshot");
    }
}

void TParallelJobLoader::ReadPressFromJobDatabase(const std::string& jobDbName) {
    // An index without "db_name" names no database, so there is no press document to read.
    if (jobDbName.empty() || !FCouch->IsDatabaseAvailable(jobDbName)) {
        return;
    }
    FData.press = jobdata::PressSummary(FCouch->GetDocument(jobDbName, "press"));
}

void TParallelJobLoader::ReadShownMeasurement(const std::string& sheetAndSide) {
    const std::int64_t number = jobdata::MeasurementToShow(FData.measurementsList, FSheetToLoad);
    // Zero means there is no measurement to show, so no scoring document is read.
    if (number == 0) {
        return;
    }
    const std::string indexId = TextMember(FData.index, "_id");
    const std::string sheetScoringId = jobdata::SheetScoringId(indexId, sheetAndSide, number);
    // The scoring of the sheet side is preferred; the measurement's general scoring document
    // stands in when there is none.
    FData.sheet = FCouch->IsDocumentAvailable(kScoringDb, sheetScoringId)
                      ? FCouch->GetDocument(kScoringDb, sheetScoringId)
                      : FCouch->GetDocument(kScoringDb, jobdata::ScoringId(indexId, number));
}

void TParallelJobLoader::StepToMeasurement(std::int64_t step, std::int64_t current) {
    // Without a current measurement there is nothing to step from, and the command gets no answer.
    if (current == 0) {
        return;
    }
    const std::int64_t target = jobdata::StepTarget(FData.measurementsList, current, step);
    try {
        FData.sheet = FCouch->GetDocument(kScoringDb, jobdata::ScoringId(TextMember(FData.index, "_id"), target));
        CurrentTask()->Send(LOADER_MSG_SHEET, FData.sheet);
    } catch (const std::exception& error) {
        SendError(kMeasurementErrorPrefix + std::string(error.what()));
    }
}

void TParallelJobLoader::WatchLive() {
    // The sequence stays empty until a load has got past index and snapshot, so there is nothing
    // to watch before that.
    if (FCurrentHost.empty() || skipLiveWatch_ || FCurrentSequence.empty()) {
        return;
    }
    CouchJson changes;
    try {
        // Pointed anew in each pass, since a load in between may have changed the host.
        PointAt(*FCouchWatcher, FCurrentHost);
        // Commands wait while this request runs, which is why its read time-out is short.
        changes =
            FCouchWatcher->WatchChangesFeedExtended(kScoringDb, FCurrentSequence, "normal", "", false, kFeedTimeoutMs);
    } catch (const std::exception&) {
        return;  // tried again in the next pass
    }
    // The request may have returned because the task was cancelled, and a reload would then send
    // through a task that is ending or gone.
    if (CurrentTask() && !CancellationSignalled()) {
        ApplyChanges(changes);
    }
}

void TParallelJobLoader::ApplyChanges(const CouchJson& changes) {
    const CouchJson& results = jobdata::MemberOf(changes, "results");
    if (!results.is_array()) {
        return;
    }
    for (const auto& change : results) {
        // The arguments are the very members that ReadIndexAndSnapshot assigns to, by reference;
        // assigning a string to itself leaves it unchanged.
        if (TextMember(change, "id") == FCompleteJobName &&
            FillJobData(FCurrentHost, FCurrentName, FCurrentSheetAndSide, true)) {
            SendJob();
        }
        // Moves on for changes of other documents and after a failed reload too, so the same
        // change is not fetched again. It also replaces the sequence FillJobData has just taken:
        // if that was at 12 and this change is at 10, the next request starts from 10 and misses
        // nothing between.
        FCurrentSequence = jobdata::SequenceText(jobdata::MemberOf(change, "seq"));
    }
}

void TParallelJobLoader::SendJob() { CurrentTask()->Send(LOADER_MSG_JOB, FData.ToJson()); }

void TParallelJobLoader::SendError(const std::string& text) { CurrentTask()->SendText(LOADER_MSG_ERROR, text); }

}  // namespace mv
