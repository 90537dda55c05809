#include "tasks/ParallelJobsThread.h"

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

/// How the user is told that a command failed; the sheets command says it itself.
std::string CommandErrorPrefix(std::uint16_t command) {
    switch (command) {
    case JOBS_CMD_DELETE:
        return "Error deleting jobs: ";
    case JOBS_CMD_DAILY_REPORT:
        return "Error getting daily results: ";
    default:
        return kGettingJobsError;
    }
}
}  // namespace

TParallelJobsThread::TParallelJobsThread(TJobsRetry retry)
    : TParallelBase(TCouchClientOptions{.requestReadTimeoutMs = kRequestIdleTimeoutMs}), retry_(retry) {}

void TParallelJobsThread::Start() {
    TParallelBase::Start();
    auto endTask = EndTaskOnExit();

    tasks::DebugOutput("Running thread for jobs " + std::to_string(CurrentTask()->UniqueId()));
    ReadParameters();
    while (true) {
        switch (Connect()) {
        case Link::failed:
            return;
        case Link::up:
            Serve();
            break;
        case Link::down:
            break;
        }
        if (!WaitBeforeProbe()) return;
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

TParallelJobsThread::Link TParallelJobsThread::Connect() {
    if (!HostAnswers()) {
        GoDown();
        return Link::down;
    }
    FCouch->SetNewCredentials(FURL, "none", "none");
    if (!FCouchWatcher) FCouchWatcher = CreateTaskClient(FURL);
    bool resumed = false;
    try {
        SetUpDatabases();
        resumed = !replaced_ && !jobList_->CurrentSequence().empty() &&
                  !jobList_->Replaced(FCouch->GetDatabaseInfo(DBNAME_JOBS));
    } catch (const std::exception& error) {
        if (CancellationSignalled()) return Link::failed;
        // A press that comes back may answer before its job index is there again: it stays
        // down (as reported) and is tried again.
        if (everUp_ || !HostAnswers()) {
            GoDown();
            return Link::down;
        }
        Send(JOBS_MSG_HOST_UP, CouchJson{{"ip", FIP}, {"index", FIndex}});
        CurrentTask()->SendText(JOBS_MSG_ERROR, std::string("Error initializing databases: ") + error.what());
        return Link::failed;
    }
    if (!resumed) jobList_->Forget();
    // The owner asks for the whole list when the host is up and not resumed.
    listPending_ = false;
    replaced_ = false;
    probePause_ = std::chrono::milliseconds(0);
    feedPause_ = std::chrono::milliseconds(0);
    reportedDown_ = false;
    lost_ = false;
    everUp_ = true;
    CouchJson up{{"ip", FIP}, {"index", FIndex}};
    if (resumed) up["resumed"] = true;
    Send(JOBS_MSG_HOST_UP, up);
    return Link::up;
}

void TParallelJobsThread::SetUpDatabases() {
    ChooseJobsDatabase();
    InstallReportDesign(*FCouch, DBNAME_JOBS);
    jobList_->CountJobs(*FCouch, DBNAME_JOBS);
}

void TParallelJobsThread::Serve() {
    PollCommands([this](const tasks::TaskMessage& command) { HandleCommand(command); }, [this] { FollowChanges(); });
}

bool TParallelJobsThread::KeepPolling() const { return !lost_; }

void TParallelJobsThread::GoDown() {
    lost_ = true;
    feedPause_ = std::chrono::milliseconds(0);
    if (reportedDown_) return;
    reportedDown_ = true;
    CurrentTask()->SendText(JOBS_MSG_HOST_DOWN, FIP);
}

bool TParallelJobsThread::WaitBeforeProbe() {
    probePause_ = retry_.probe.After(probePause_);
    const auto probeAt = std::chrono::steady_clock::now() + probePause_;
    while (std::chrono::steady_clock::now() < probeAt) {
        if (!WaitInPass(probeAt)) return false;
        TakeCommand();
    }
    return !CancellationSignalled();
}

bool TParallelJobsThread::HostAnswers() {
    return TApp::IsURLAvailable(FURL, kProbeTimeoutMs, CurrentTask()->CancellationToken());
}

void TParallelJobsThread::ReportFailure(const std::string& text) {
    if (lost_ || CancellationSignalled()) return;
    if (!HostAnswers()) return GoDown();
    CurrentTask()->SendText(JOBS_MSG_ERROR, text);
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
        ReportFailure(CommandErrorPrefix(command.Id()) + error.what());
    }
}

void TParallelJobsThread::RunCommand(const tasks::TaskMessage& command) {
    switch (command.Id()) {
    case JOBS_CMD_GET_ALL:
        listPending_ = true;
        feedPause_ = std::chrono::milliseconds(0);
        nextFeedRead_ = {};
        ReadWholeList();
        break;
    case JOBS_CMD_DELETE:
        DeleteJobs(command.AsText());
        break;
    case JOBS_CMD_DAILY_REPORT:
        SendDailyReport(command.AsText());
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
    try {
        const CouchJson index = FCouch->GetDocument(DBNAME_JOBS, jobId);
        auto sheets = index.find("sheets");
        Send(JOBS_MSG_SHEETS, sheets != index.end() && !sheets->is_null() ? *sheets : CouchJson::array());
    } catch (const std::exception& error) {
        ReportFailure(std::string("Error getting job sheets: ") + error.what());
    }
}

void TParallelJobsThread::SendDailyReport(const std::string& startDate) {
    CouchJson results = FetchDailyResults(*FCouch, DBNAME_JOBS, startDate);
    Send(JOBS_MSG_DAILY_REPORT,
         CouchJson{{"ip", FIP}, {"data", std::move(results["data"])}, {"jobs", std::move(results["jobs"])}});
}

// A list that could not be read whole is read again after a growing pause, and its feed is
// not followed meanwhile: a press that builds its job view for the first time answers only
// once it is done, and a list shown in part must not pass for the whole one.
void TParallelJobsThread::ReadWholeList() {
    tasks::DebugOutput("Getting jobs " + std::to_string(CurrentTask()->UniqueId()));
    try {
        jobList_->LoadAll(*FCouch, DBNAME_JOBS);
        listPending_ = false;
        feedPause_ = std::chrono::milliseconds(0);
    } catch (const std::exception& error) {
        AfterReadFailure(error.what());
    }
}

void TParallelJobsThread::FollowChanges() {
    if (std::chrono::steady_clock::now() < nextFeedRead_) return;
    if (listPending_) return ReadWholeList();
    if (jobList_->CurrentSequence().empty()) return;
    try {
        // After a failed read, and now and then, the database may have been made anew.
        if (feedPause_.count() != 0 || std::chrono::steady_clock::now() >= nextIdentityCheck_) {
            nextIdentityCheck_ = std::chrono::steady_clock::now() + kIdentityCheckInterval;
            ReloadWhenReplaced();
        }
        if (jobList_->CurrentSequence().empty()) return;
        const CouchJson changes = FCouchWatcher->WatchChangesFeedExtended(DBNAME_JOBS, jobList_->CurrentSequence(),
                                                                          "normal", "", false, kFeedTimeoutMs);
        if (CurrentTask() && !CancellationSignalled()) {
            jobList_->ApplyChanges(*FCouch, DBNAME_JOBS, changes);
        }
        feedPause_ = std::chrono::milliseconds(0);
    } catch (const std::exception& error) {
        AfterReadFailure(error.what());
    }
}

void TParallelJobsThread::ReloadWhenReplaced() {
    // Once found replaced it stays so until set up anew: the new database may meanwhile have
    // passed the old position.
    replaced_ = replaced_ || jobList_->Replaced(FCouch->GetDatabaseInfo(DBNAME_JOBS));
    if (!replaced_) return;
    SetUpDatabases();
    replaced_ = false;
    jobList_->Forget();
    feedPause_ = std::chrono::milliseconds(0);
    Send(JOBS_MSG_HOST_UP, CouchJson{{"ip", FIP}, {"index", FIndex}});
}

// One message per run of failed reads: a press that fails for an hour must not raise a box
// every pause.
void TParallelJobsThread::AfterReadFailure(const std::string& message) {
    if (CancellationSignalled()) return;
    if (!HostAnswers()) return GoDown();
    if (feedPause_.count() == 0) CurrentTask()->SendText(JOBS_MSG_ERROR, kGettingJobsError + message);
    feedPause_ = retry_.feed.After(feedPause_);
    nextFeedRead_ = std::chrono::steady_clock::now() + feedPause_;
}

void TParallelJobsThread::Send(std::uint16_t id, const CouchJson& value) {
    if (value.is_string()) {
        CurrentTask()->SendText(id, value.get<std::string>());
    } else {
        CurrentTask()->Send(id, value);
    }
}

}  // namespace mv
