#include "tasks/ParallelJobsThread.h"

#include "couchdb/CouchErrors.h"
#include "foundation/BoundedJson.h"
#include "foundation/TApp.h"
#include "tasks/DailyResults.h"
#include "tasks/DebugOutput.h"
#include "tasks/DesignDocuments.h"
#include "tasks/JobDatabaseNames.h"
#include "tasks/JobsMessages.h"

#include <algorithm>
#include <stdexcept>

namespace mv {

namespace {
constexpr const char* kJobsDb = "morvena-jobs";
constexpr const char* kJobsReportDb = "morvena-jobs-report";
constexpr const char* kGettingJobsError = "Error getting jobs: ";
constexpr const char* kDailyResultsError = "Error getting daily results: ";

/// How the user is told that a command failed.
std::string CommandErrorPrefix(std::uint16_t command) {
    switch (command) {
    case JOBS_CMD_DELETE:
        return "Error deleting jobs: ";
    case JOBS_CMD_DAILY_REPORT:
        return kDailyResultsError;
    case JOBS_CMD_GET_SHEETS:
        return "Error getting job sheets: ";
    default:
        return kGettingJobsError;
    }
}

/// The status with which the server refused a request; 0 for any other failure.
long RefusalStatus(const std::exception& error) {
    if (dynamic_cast<const ECouchError_NotFound*>(&error)) return 404;
    if (dynamic_cast<const ECouchError_BadRequest*>(&error)) return 400;
    if (const auto* refusal = dynamic_cast<const EHttpStatusError*>(&error)) return refusal->StatusCode();
    return 0;
}

/// Whether a failure passes by itself: an answer that was too slow, or the refusal of a server
/// that is busy or restarting (408, 429, 500 such as "all_dbs_active", 502, 503, 504).
bool PassesByItself(const std::exception& error) {
    if (dynamic_cast<const EHttpReadTimeout*>(&error)) return true;
    const long status = RefusalStatus(error);
    return status == 408 || status == 429 || (status >= 500 && status <= 504);
}

}  // namespace

TParallelJobsThread::TParallelJobsThread(TJobsRetry retry, TJobsTimeouts timeouts)
    : TParallelBase(TCouchClientOptions{.requestReadTimeoutMs = timeouts.requestIdleMs,
                                        .viewFirstByteTimeoutMs = timeouts.viewFirstByteMs}),
      retry_(retry),
      timeouts_(timeouts) {}

void TParallelJobsThread::Start() {
    TParallelBase::Start();
    auto endTask = EndTaskOnExit();

    tasks::DebugOutput("Running thread for jobs " + std::to_string(CurrentTask()->UniqueId()));
    ReadParameters();
    while (!CancellationSignalled()) {
        switch (state_.phase) {
        case HostPhase::down:
            if (!Probe()) return;
            break;
        case HostPhase::settingUp:
            SetUp();
            break;
        case HostPhase::readingList:
        case HostPhase::following:
            Serve();
            break;
        }
    }
}

void TParallelJobsThread::ReadParameters() {
    const auto& parameters = CurrentTask()->Param();
    FIndex = static_cast<int>(parameters.Integer("Index"));
    FIP = parameters.Text("IP");
    FURL = "http://" + FIP + ":5984";
    jobList_ = std::make_unique<JobListTracker>(FIP, FIndex,
                                                [this](std::uint16_t id, const CouchJson& value) { Send(id, value); });
}

void TParallelJobsThread::Change(HostEvent event, const std::string& failure) {
    const HostTransition next = NextHostState(state_, event, retry_, std::chrono::steady_clock::now());
    state_ = next.state;
    if (next.reportFailure) CurrentTask()->SendText(JOBS_MSG_ERROR, failure);
    if (next.reportDown) CurrentTask()->SendText(JOBS_MSG_HOST_DOWN, FIP);
    if (next.reportUnusable) {
        CouchJson unusable = HostReport();
        unusable["reason"] = failure;
        Send(JOBS_MSG_HOST_UNUSABLE, unusable);
    }
}

bool TParallelJobsThread::StillAnswers() {
    if (CancellationSignalled()) return false;
    if (HostAnswers()) return true;
    Change(HostEvent::lost);
    return false;
}

void TParallelJobsThread::AfterFailure(HostEvent event, const std::string& failure) {
    if (StillAnswers()) Change(event, failure);
}

bool TParallelJobsThread::Probe() {
    while (!state_.Due(std::chrono::steady_clock::now())) {
        if (!WaitInPass(state_.nextAttempt)) return false;
        TakeCommand();
    }
    if (CancellationSignalled()) return false;
    Change(HostAnswers() ? HostEvent::answered : HostEvent::lost);
    return true;
}

CouchJson TParallelJobsThread::HostReport() const { return CouchJson{{"ip", FIP}, {"index", FIndex}}; }

// The press may build its views now, which takes minutes for a large job index: its card says
// that it is being prepared meanwhile.
void TParallelJobsThread::SetUp() {
    Send(JOBS_MSG_HOST_PREPARING, HostReport());
    FCouch->SetNewCredentials(FURL, "none", "none");
    // The feed's client also makes the checks while following: it waits for a view no longer than
    // for any answer, so that a press that stops answering in the middle of a check is found down.
    if (!FCouchWatcher) {
        FCouchWatcher = CreateTaskClient(FURL, TCouchClientOptions{.requestReadTimeoutMs = timeouts_.requestIdleMs});
    }
    bool resumed = false;
    try {
        SetUpDatabases();
        resumed = Resumable();
    } catch (const std::exception& error) {
        return AfterFailure(PassesByItself(error) ? HostEvent::setUpInterrupted : HostEvent::setUpFailed,
                            std::string("Error initializing databases: ") + error.what());
    }
    if (!resumed) jobList_->Forget();
    Change(HostEvent::setUp);
    nextIdentityCheck_ = std::chrono::steady_clock::now() + kIdentityCheckInterval;
    CouchJson up = HostReport();
    if (resumed) up["resumed"] = true;
    Send(JOBS_MSG_HOST_UP, up);
}

void TParallelJobsThread::SetUpDatabases() {
    ChooseJobsDatabase();
    InstallReportDesign(*FCouch, DBNAME_JOBS);
    jobList_->CountJobs(*FCouch, DBNAME_JOBS);
}

bool TParallelJobsThread::Resumable() {
    return !jobList_->CurrentSequence().empty() && !jobList_->Replaced(*FCouch, DBNAME_JOBS);
}

void TParallelJobsThread::Serve() {
    PollCommands([this](const tasks::TaskMessage& command) { HandleCommand(command); }, [this] { ServePass(); });
}

bool TParallelJobsThread::KeepPolling() const {
    return state_.phase == HostPhase::readingList || state_.phase == HostPhase::following;
}

void TParallelJobsThread::ServePass() {
    if (state_.Due(std::chrono::steady_clock::now())) {
        if (state_.phase == HostPhase::readingList) ReadWholeList();
        else if (state_.phase == HostPhase::following) FollowChanges();
    }
    if (KeepPolling() && dailyResults_ && std::chrono::steady_clock::now() >= dailyResults_->due) SendDailyResults();
}

bool TParallelJobsThread::HostAnswers() {
    return TApp::IsURLAvailable(FURL, timeouts_.probeMs, CurrentTask()->CancellationToken());
}

void TParallelJobsThread::ChooseJobsDatabase() {
    DBNAME_JOBS.clear();
    if (FCouch->IsDatabaseAvailable(kJobsDb)) {
        DBNAME_JOBS = kJobsDb;
    }
    if (FCouch->IsDatabaseAvailable(kJobsReportDb)) {
        DBNAME_JOBS = kJobsReportDb;
    }
    if (DBNAME_JOBS.empty()) {
        throw std::runtime_error("Morvena applications not properly setup for " + FIP);
    }
}

// A failing command is answered as an error and the worker goes on: ending it would leave the
// host's list without updates and every later command unanswered.
void TParallelJobsThread::HandleCommand(const tasks::TaskMessage& command) {
    try {
        RunCommand(command);
    } catch (const std::exception& error) {
        if (StillAnswers()) CurrentTask()->SendText(JOBS_MSG_ERROR, CommandErrorPrefix(command.Id()) + error.what());
    }
}

void TParallelJobsThread::RunCommand(const tasks::TaskMessage& command) {
    switch (command.Id()) {
    case JOBS_CMD_GET_ALL:
        Change(HostEvent::listAsked);
        if (state_.phase == HostPhase::readingList) ReadWholeList();
        break;
    case JOBS_CMD_DELETE:
        DeleteJobs(command.AsText());
        break;
    case JOBS_CMD_DAILY_REPORT:
        dailyResults_ = PendingDailyResults{.startDate = command.AsText()};
        SendDailyResults();
        break;
    case JOBS_CMD_GET_SHEETS:
        SendJobSheets(command.AsText());
        break;
    default:
        break;
    }
}

void TParallelJobsThread::DeleteJobs(const std::string& idsText) {
    for (const auto& element : ParseBoundedJson<CouchJson>(idsText)) {
        try {
            DeleteJob(element.get<std::string>());
        } catch (const std::exception&) {
            // A job that cannot be deleted is passed over; the feed reports those that were.
        }
    }
    tasks::DebugOutput("Deleting jobs " + idsText);
}

// The index document names the job's database, and anybody who can write a job index can make
// it name another one: a database the jobs share, or one of the server's own, stays. The index
// document goes all the same, so that the job the user deleted leaves the list.
void TParallelJobsThread::DeleteJob(const std::string& id) {
    const CouchJson index = FCouch->GetDocument(DBNAME_JOBS, id);
    const std::string database = index.at("db_name").get<std::string>();
    if (IsJobOwnDatabase(database)) {
        FCouch->DeleteDatabase(database);
    } else {
        tasks::DebugOutput("Not deleting the database \"" + database + "\" of job " + id +
                           ": it is not a job's own database");
    }
    FCouch->DeleteDocument(DBNAME_JOBS, id, index.at("_rev").get<std::string>());
}

void TParallelJobsThread::SendJobSheets(const std::string& jobId) {
    const CouchJson index = FCouch->GetDocument(DBNAME_JOBS, jobId);
    auto sheets = index.find("sheets");
    Send(JOBS_MSG_SHEETS, sheets != index.end() && !sheets->is_null() ? *sheets : CouchJson::array());
}

// Daily results that could not be read are asked again after a growing pause until they come
// (their views too may be built first); the first failure of a run is told.
void TParallelJobsThread::SendDailyResults() {
    try {
        CouchJson results = FetchDailyResults(*FCouch, DBNAME_JOBS, dailyResults_->startDate);
        dailyResults_.reset();
        Send(JOBS_MSG_DAILY_REPORT,
             CouchJson{{"ip", FIP}, {"data", std::move(results["data"])}, {"jobs", std::move(results["jobs"])}});
    } catch (const std::exception& error) {
        if (!StillAnswers()) return;
        if (dailyResults_->pause.count() == 0) {
            CurrentTask()->SendText(JOBS_MSG_ERROR, kDailyResultsError + std::string(error.what()));
        }
        dailyResults_->pause = retry_.feed.After(dailyResults_->pause);
        dailyResults_->due = std::chrono::steady_clock::now() + dailyResults_->pause;
    }
}

// A list that could not be read whole is read again after a growing pause, and its feed is
// not followed meanwhile: a list shown in part must not pass for the whole one.
void TParallelJobsThread::ReadWholeList() {
    tasks::DebugOutput("Getting jobs " + std::to_string(CurrentTask()->UniqueId()));
    try {
        jobList_->LoadAll(*FCouch, DBNAME_JOBS);
        Change(HostEvent::read);
    } catch (const std::exception& error) {
        if (dynamic_cast<const ECouchError_NotFound*>(&error) && JobIndexGone()) return Replace();
        AfterFailure(HostEvent::readFailed, kGettingJobsError + std::string(error.what()));
    }
}

void TParallelJobsThread::FollowChanges() {
    if (jobList_->CurrentSequence().empty()) return;
    try {
        const CouchJson changes = FCouchWatcher->WatchChangesFeedExtended(DBNAME_JOBS, jobList_->CurrentSequence(),
                                                                          "normal", "", false, timeouts_.feedMs);
        if (CancellationSignalled()) return;
        const bool caughtUp = changes.value("results", CouchJson::array()).empty();
        jobList_->ApplyChanges(*FCouch, DBNAME_JOBS, changes);
        if (caughtUp && ReplacedMeanwhile()) return Replace();
        Change(HostEvent::read);
    } catch (const std::exception& error) {
        AfterFeedFailure(error);
    }
}

// Neither the start time nor a uuid of a job index tells a database made anew on every server,
// and the new one may have reached the old position: the count of its jobs tells as well. The
// list's views are built by now: the checks wait no longer than for any answer.
bool TParallelJobsThread::ReplacedMeanwhile() {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextIdentityCheck_) return false;
    nextIdentityCheck_ = now + kIdentityCheckInterval;
    return jobList_->Replaced(*FCouchWatcher, DBNAME_JOBS) || jobList_->CountDisagrees(*FCouchWatcher, DBNAME_JOBS);
}

// A slow or broken answer, or a busy or restarting server's refusal (503, 500, 429, 408 and the
// like), says nothing of the job index: the read is made again after the pause and the rows stay.
void TParallelJobsThread::AfterFeedFailure(const std::exception& error) {
    if (!StillAnswers()) return;
    if (MayBeMadeAnew(error)) return Replace();
    Change(HostEvent::readFailed, kGettingJobsError + std::string(error.what()));
}

// What is not found (the job index, or what the list reads in it), or a position the feed took
// before and the server now refuses, may belong to a job index made anew. Right after a whole
// list only a job index that is gone does: a position that comes straight from the list is
// refused by the server, not by a new job index, and reading the list again would not mend it.
bool TParallelJobsThread::MayBeMadeAnew(const std::exception& error) {
    const long status = RefusalStatus(error);
    if (status != 404 && status != 400) return false;
    return jobList_->PositionConfirmed() || (status == 404 && JobIndexGone());
}

bool TParallelJobsThread::JobIndexGone() {
    try {
        return !FCouch->IsDatabaseAvailable(DBNAME_JOBS);
    } catch (const std::exception&) {
        return false;  // the host no longer answers: that is found next
    }
}

void TParallelJobsThread::Replace() {
    tasks::DebugOutput("The job index of " + FIP + " may have been made anew: it is read whole again");
    jobList_->Forget();
    Change(HostEvent::replaced);
}

void TParallelJobsThread::Send(std::uint16_t id, const CouchJson& value) {
    if (value.is_string()) {
        CurrentTask()->SendText(id, value.get<std::string>());
    } else {
        CurrentTask()->Send(id, value);
    }
}

}  // namespace mv
