// The application object's handlers of the job-list workers and of the job loader.

#include "app/AppMVReport.h"

#include "tasks/DailyResults.h"
#include "tasks/JobsMessages.h"

namespace mv {

namespace {

constexpr const char* kHostLostKey = "host_lost";
constexpr const char* kHostLost =
    "The press workstation {host} no longer answers. It is tried again until it answers; its card in the job list "
    "shows its state.";
constexpr const char* kHostUnusableKey = "host_unusable";
constexpr const char* kHostUnusable =
    "The press workstation {host} answers, but its job list cannot be read: {reason}. It is tried again until it "
    "can be read; its card in the job list shows its state.";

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

// A host that comes up has its whole list read, unless its worker goes on following the list
// it read before the outage ("resumed"). Each host is asked its own daily results whenever it
// comes up; the open job of a host that comes back is read again, as it may have changed.
void TAppMVReport::OnHostUp(const CouchJson& report) {
    const CouchJson index = report.value("index", CouchJson());
    const CouchJson ip = report.value("ip", CouchJson());
    const bool cameBack = ip.is_string() && FHostOutages.Up(ip.get<std::string>());
    if (!FJobs || !index.is_number_integer()) return;
    if (!report.value("resumed", false)) FJobs->GetAllJobs(index.get<int>());
    FJobs->FetchDailyReport(LocalDateDaysAgo(FConfig.DailyResultsDays()), index.get<int>());
    if (cameBack && FCurrentJob && ip.get<std::string>() == FActiveHost) FCurrentJob->Reload();
}

// In the page's language when it has the text `key`, else `fallback`: "{host}" is the host's
// name and address, else its address; "{reason}" is `reason`.
std::string TAppMVReport::HostMessage(const char* key, const char* fallback, const std::string& ip,
                                      const std::string& reason) const {
    std::string host = ip;
    for (const auto& known : FHosts) {
        if (known.ip == ip && !known.name.empty()) host = known.name + " (" + ip + ")";
    }
    const auto text = FLangFile.find(key);
    std::string message = text != FLangFile.end() && text->is_string() ? text->get<std::string>() : fallback;
    const auto fill = [&message](const std::string& placeholder, const std::string& value) {
        if (auto at = message.find(placeholder); at != std::string::npos)
            message.replace(at, placeholder.size(), value);
    };
    fill("{host}", host);
    fill("{reason}", reason);
    return message;
}

// A host that answers but cannot be served is told with what is wrong with it, once until it is
// served again; its card shows it as not served.
void TAppMVReport::OnHostUnusable(const CouchJson& report) {
    const CouchJson ip = report.value("ip", CouchJson());
    const CouchJson reason = report.value("reason", CouchJson());
    if (!ip.is_string()) return;
    if (FChromeMaster) FChromeMaster->CommitState("SetHostDown", ip.get<std::string>());
    FHostOutages.Down(ip.get<std::string>());
    ShowMessage(HostMessage(kHostUnusableKey, kHostUnusable, ip.get<std::string>(),
                            reason.is_string() ? reason.get<std::string>() : std::string()));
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
        page.CommitState("SetHostDown", msg.AsText());
        if (FHostOutages.Down(msg.AsText())) ShowMessage(HostMessage(kHostLostKey, kHostLost, msg.AsText()));
        return;
    case JOBS_MSG_HOST_UNUSABLE:
        return OnHostUnusable(msg.AsJson());
    case JOBS_MSG_HOST_PREPARING:
        return page.CommitState("SetHostPreparing", msg.AsText());
    case JOBS_MSG_HOST_UP:
        page.CommitState("SetHostUp", msg.AsText());
        return OnHostUp(msg.AsJson());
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
