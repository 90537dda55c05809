// The application object's handlers of the job-list workers and of the job loader.

#include "app/AppMVReport.h"

#include "tasks/DailyResults.h"
#include "tasks/JobsMessages.h"

namespace mv {

namespace {

/// Job rows as the page reads them: "already" (whether the worker had sent the row before)
/// is the worker's own bookkeeping and would only add to every row on the bridge.
CouchJson RowsForThePage(CouchJson rows) {
    if (!rows.is_array()) return rows;
    for (auto& row : rows) {
        if (row.is_object()) row.erase("already");
    }
    return rows;
}

/// Daily results as the page reads them: the counts per day. The rows per scored job ("jobs")
/// are kept as an empty list: the page draws none of them, and on a busy press they are
/// thousands.
CouchJson DailyResultsForThePage(CouchJson report) {
    if (report.is_object() && report.contains("jobs")) report["jobs"] = CouchJson::array();
    return report;
}

}  // namespace

void TAppMVReport::OnJobLoaded(const CouchJson& jobData, const std::string& error, const std::string& updateSpecific) {
    if (!FChromeMaster) return;
    if (!error.empty()) return FChromeMaster->Broadcast("error", error);
    if (!updateSpecific.empty()) return FChromeMaster->CommitState("LoadJobData_" + updateSpecific, jobData);

    CouchJson job = jobData;
    if (FPreventJobLoadNavigation) job["isReload"] = true;
    FChromeMaster->CommitState("LoadCurrentJob", job);
    const CouchJson index = job.value("index", CouchJson::object());
    const CouchJson id = index.value("_id", CouchJson());
    const std::string jobId = id.is_string() ? id.get<std::string>() : std::string();
    if (jobId != FConfig.currentjob_name) {
        FConfig.currentjob_name = jobId;
        FConfig.currentjob_host = FActiveHost;
        SaveConfig("");
    }
    const CouchJson dbName = index.value("db_name", CouchJson());
    if (FCurrentJob) FCurrentJob->SetJobDBName(dbName.is_string() ? dbName.get<std::string>() : std::string());
}

void TAppMVReport::OnJobsMessage(tasks::TaskControl&, const tasks::TaskMessage& msg) {
    if (!FChromeMaster) return;
    IMainPage& page = *FChromeMaster;
    switch (msg.Id()) {
    case JOBS_MSG_ERROR:
        return ShowMessage(msg.AsText());
    case JOBS_MSG_JOBS:
        return page.CommitState("LoadJobs", RowsForThePage(msg.AsJson()));
    case JOBS_MSG_COUNT:
        return page.CommitState("SetJobsCount", msg.AsJson());
    case JOBS_MSG_HOST_DOWN:
        return page.CommitState("SetHostDown", msg.AsText());
    case JOBS_MSG_HOST_UP: {
        page.CommitState("SetHostUp", msg.AsText());
        const CouchJson index = msg.AsJson().value("index", CouchJson());
        if (!FJobs || !index.is_number_integer()) return;
        // Each host is asked its own daily results once, when it comes up.
        FJobs->GetAllJobs(index.get<int>());
        FJobs->FetchDailyReport(LocalDateDaysAgo(FConfig.DailyResultsDays()), index.get<int>());
        return;
    }
    case JOBS_MSG_DELETED:
        return page.CommitState("DeleteJobs", msg.AsJson());
    case JOBS_MSG_DAILY_REPORT:
        return page.CommitState("SetDailyReportData", DailyResultsForThePage(msg.AsJson()));
    case JOBS_MSG_SHEETS:
        return page.CommitState("SetJobSheets", msg.AsJson());
    default:
        return;
    }
}

}  // namespace mv
