/*
 * Builds and tears down the application object, routes its messages and switches it to a new host
 * list. Worker reports come back through handlers wrapped in Guarded, so that an exception ends as
 * a message. Messages raised before a page is set wait in FPendingMessages until SetChrome
 * delivers them.
 */
#include "app/AppMVReport.h"

#include "foundation/OwnFolders.h"

#include <iostream>

namespace mv {

// FDataPath is declared before FFolders, so it is computed before folders is moved from.
TAppMVReport::TAppMVReport(std::string htmlRoot, TAppFolders folders, TAppMVReportServices services)
    : FDataPath(folders.DataFolder()),
      FHtmlRoot(std::move(htmlRoot)),
      FFolders(std::move(folders)),
      FServices(std::move(services)) {
    // ReadConfig opens app.ini in this folder, so the folder must exist first.
    MakeOwnFolder(FDataPath);
    ReadConfig();
    PublishPageOperations();
    if (FServices.makeReportProducer) FPDFManager = FServices.makeReportProducer(*this);
}

TAppMVReport::~TAppMVReport() {
    FAlive.reset();
    FJobs.reset();
}

void TAppMVReport::SetChrome(IMainPage* chrome) {
    FChromeMaster = chrome;
    if (!FChromeMaster) return;
    // The queue is emptied before delivery, so a message queued meanwhile cannot disturb the loop.
    auto pending = std::move(FPendingMessages);
    FPendingMessages.clear();
    for (const auto& text : pending) FChromeMaster->ShowMessage(text);
}

void TAppMVReport::ShowMessage(const std::string& text) {
    if (FChromeMaster) return FChromeMaster->ShowMessage(text);
    std::cerr << "MVReport: " << text << '\n';
    FPendingMessages.push_back(text);
}

void TAppMVReport::Guarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    }
}

// Replacing the jobs manager signals its workers to stop without waiting for them. What a
// handler throws is shown as the dispatcher shows what an operation throws.
void TAppMVReport::ApplyHosts(const std::vector<TReportHost>& hosts) {
    FHosts = hosts;
    FJobs.reset();
    // Outages noted for the old list must not silence the first one in the new list.
    FHostOutages.Clear();
    FJobs = std::make_unique<TJobsManager>(FServices.loop, FHosts,
                                           [this](tasks::TaskControl& task, const tasks::TaskMessage& msg) {
                                               Guarded([&] { OnJobsMessage(task, msg); });
                                           });
    // The loader does not depend on the host list, so it is made once and kept.
    if (!FCurrentJob)
        FCurrentJob = std::make_unique<TJobLoader>(
            FServices.loop,
            [this](const CouchJson& jobData, const std::string& error, const std::string& updateSpecific) {
                Guarded([&] { OnJobLoaded(jobData, error, updateSpecific); });
            },
            false);
    if (FChromeMaster) {
        std::vector<std::string> addresses;
        for (const auto& host : FHosts) addresses.push_back(host.ip);
        FChromeMaster->SetPressHosts(addresses);
    }
}

}  // namespace mv
