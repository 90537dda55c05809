// Starting a PDF report from the main page and choosing the file it goes to.

#include "app/AppMVReport.h"

#include "app/ReportFileName.h"
#include "foundation/BoundedJson.h"
#include "foundation/OwnFolders.h"

#include <filesystem>
#include <iostream>

namespace mv {
namespace {

constexpr const char* kSheetReport = "Sheet report";

// A measurement number of the request; 0 when there is none.
int MeasurementNumber(const nlohmann::ordered_json& number) {
    if (!number.is_number()) return 0;
    const double value = number.get<double>();
    return value >= 0 && value < 2147483647.0 ? static_cast<int>(value) : 0;
}

}  // namespace

void TAppMVReport::PrintPDF(const std::string& request) {
    if (RefuseSecondReport()) return;
    MakeOwnFolder(PrintoutFolder());
    const Json params = ParseBoundedJson<Json>(request);
    const bool sheetReport = params.value("reportType", Json()) == kSheetReport;
    const Json number = params.value("number", Json());
    const int sheetNumber = sheetReport ? MeasurementNumber(number) : 0;
    if (FPDFManager) FPDFManager->SetSheetNumber(sheetNumber);
    const Json job = params.value("job", Json());
    FPrintingJobName = job.is_string() ? job.get<std::string>() : std::string();
    ChooseTargetFile(FPrintingJobName, [this, params] {
        if (!FPDFManager) return;
        FPDFManager->SetLanguage(FLangFile);
        FPDFManager->PrintPDF(params, FActiveHost);
    });
}

// The target of a report under way is not changed under it.
void TAppMVReport::SelectPDFDestination(const std::string& jobName) {
    if (RefuseSecondReport()) return;
    ChooseTargetFile(jobName, [] {});
}

bool TAppMVReport::RefuseSecondReport() {
    if (!ReportUnderWay()) return false;
    const char* why = FSaveDialogOpen ? "choosingFile" : "underWay";
    std::cerr << "MVReport: a report was asked for while another one was "
              << (FSaveDialogOpen ? "waiting for its file" : "under way") << "; refused\n";
    if (FChromeMaster) FChromeMaster->Broadcast("PDF_Refused", why);
    return true;
}

void TAppMVReport::TellReportState() {
    Json state = {{"underWay", ReportUnderWay()}, {"choosingFile", FSaveDialogOpen}};
    if (state == FToldReportState || !FChromeMaster) return;
    FChromeMaster->CommitState("SetReportState", state);
    FToldReportState = std::move(state);
}

// The job's name, made a file name, is proposed where the last report went. OK: the chosen
// file becomes the target; a file of that name stays untouched until a finished report
// replaces it. Cancel, or no dialog at all: no target, the report stays in the printout folder.
void TAppMVReport::ChooseTargetFile(const std::string& jobName, std::function<void()> then) {
    webview::SaveFileRequest dialog;
    dialog.proposedName = SafeFileName(jobName);
    dialog.folder = ReportDialogFolder(FLastReportFolder, FFolders.documents);
    std::weak_ptr<bool> alive = FAlive;
    FSaveDialogOpen = true;
    try {
        FServices.dialogs.PickSaveFile(dialog, [this, alive, then = std::move(then)](webview::DialogOutcome outcome) {
            if (alive.expired()) return;
            FSaveDialogOpen = false;
            Guarded([&] {
                FTargetDialogNotShown = !outcome.shown;
                FTargetPrintFile = outcome.path.value_or(std::string());
                if (outcome.path) FLastReportFolder = std::filesystem::path(*outcome.path).parent_path();
                then();
            });
            TellReportState();
        });
    } catch (...) {
        FSaveDialogOpen = false;  // no dialog opened: nothing waits for it
        throw;
    }
    TellReportState();
}

}  // namespace mv
