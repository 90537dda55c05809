// The application object's subnet scan and CTP export: the page operations that start and stop
// their workers and the handlers that turn the workers' reports into commits and events.

#include "app/AppMVReport.h"

#include "foundation/TApp.h"
#include "tasks/DebugOutput.h"
#include "tasks/ParallelExportCTP.h"
#include "tasks/ParallelSearchForIPs.h"

#include <algorithm>

namespace mv {
namespace {

constexpr const char* kExportErrorTitle = "Error exporting data to MorvenaTVI";
constexpr const char* kExportDoneMessage = "Data for MorvenaTVI exported";
// A run that ends well with too few measurements writes nothing, which the user must not take
// for an export; the page names the outcome in its own language by "export_status".
constexpr const char* kInsufficientData = "insufficient_data";
constexpr const char* kNothingExportedTitle = "Nothing exported to MorvenaTVI";
constexpr const char* kInsufficientDataMessage =
    "Too few measurements for the ink positions of the press: nothing was exported.";

}  // namespace

void TAppMVReport::PublishScanAndExportOperations() {
    auto& ops = FOperations;
    ops.Publish("SearchForIPs", [this] { SearchForIPs(); });
    ops.Publish("CancelSearchForIPs", [this] { CancelSearchForIPs(); });
    ops.Publish("ExportTVI", [this](const std::string& text) { ExportTVI(text); });
}

void TAppMVReport::SearchForIPs() {
    const std::string localIP = TApp::LocalIP();
    if (FChromeMaster) FChromeMaster->CommitState("SetSearchingIP", localIP);
    taskSearchIPs = tasks::CreateTask(FServices.loop, std::make_unique<TParallelSearchForIPs>());
    taskSearchIPs->SetParameter("StartingIP", localIP)
        .SetParameter("ConfiguredHosts", ConfiguredHostAddresses().dump())
        .OnMessage([this](tasks::TaskControl& task, const tasks::TaskMessage& msg) { OnIPSearchMessage(task, msg); })
        .Unobserved()
        .Run();
    KeepWhileRunning(taskSearchIPs);
}

// The addresses of the hosts in use: the only ones the scan sends the account to.
TAppMVReport::Json TAppMVReport::ConfiguredHostAddresses() const {
    Json addresses = Json::array();
    for (const auto& host : FHosts) addresses.push_back(host.ip);
    return addresses;
}

void TAppMVReport::CancelSearchForIPs() {
    if (taskSearchIPs) taskSearchIPs->CancelSignal();
}

void TAppMVReport::ExportTVI(const std::string& measurements) {
    auto task = tasks::CreateTask(FServices.loop, std::make_unique<TParallelExportCTP>());
    task->SetParameter("Raw", measurements)
        .SetParameter("Screening", "AM")
        .SetParameter("RemoteIP", FActiveHost)
        .SetParameter("UseRemoteDB", false)
        .OnMessage([this](tasks::TaskControl&, const tasks::TaskMessage& msg) { OnExportMessage(msg); })
        .Unobserved()
        .Run();
    KeepWhileRunning(std::move(task));
}

void TAppMVReport::OnIPSearchMessage(tasks::TaskControl&, const tasks::TaskMessage& msg) {
    tasks::DebugOutput("Received progress: " + msg.AsText());
    if (!FChromeMaster) return;
    if (msg.Id() == IPSEARCH_MSG_PROGRESS) FChromeMaster->CommitState("SetIPResults", msg.AsText());
    else if (msg.Id() == IPSEARCH_MSG_DONE) FChromeMaster->Broadcast("FinishedIPSearch", "");
}

void TAppMVReport::OnExportMessage(const tasks::TaskMessage& msg) {
    Guarded([&] {
        const Json status = msg.AsJson();
        if (!FChromeMaster) return;
        if (status.value("error", false)) {
            const Json statusText = status.value("status", Json(""));
            const Json report{{"title", kExportErrorTitle},
                              {"message", statusText.is_string() ? statusText.get<std::string>() : statusText.dump()}};
            FChromeMaster->Broadcast("error_with_title", report.dump());
        } else if (status.value("export_status", Json("")) == kInsufficientData) {
            const Json report{{"title", kNothingExportedTitle},
                              {"message", kInsufficientDataMessage},
                              {"export_status", kInsufficientData}};
            FChromeMaster->Broadcast("error_with_title", report.dump());
        } else {
            FChromeMaster->Broadcast("info_with_title", Json{{"title", ""}, {"message", kExportDoneMessage}}.dump());
        }
    });
}

// A task control that is gone takes the handler with it, so the controls of running scans and
// exports stay here until their tasks have ended and their last messages have been handled
// (a thread that has ended may still have messages waiting on the main loop).
void TAppMVReport::KeepWhileRunning(std::shared_ptr<tasks::TaskControl> task) {
    std::erase_if(FRunningWorkers, [](const auto& running) { return running->Ended(); });
    FRunningWorkers.push_back(std::move(task));
}

}  // namespace mv
