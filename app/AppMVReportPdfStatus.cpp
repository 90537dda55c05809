// The PDF producer's reports to the application object.

#include "app/AppMVReport.h"

#include <filesystem>
#include <system_error>

namespace mv {
namespace fs = std::filesystem;
namespace {

// The page's report dialog waits for the report and its mail; these lines end the wait on a
// failure (the message box says why).
constexpr const char* kReportFailedLine = "Error generating PDF report.";
constexpr const char* kEmailFailedLine = "Error sending email.";

// A rename, or a copy and removal when the target lies on another file system.
void MoveFile(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    if (!error) return;
    if (error != std::errc::cross_device_link) throw fs::filesystem_error("Cannot move the report", from, to, error);
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::remove(from);
}

}  // namespace

void TAppMVReport::OnPDFStatus(pdf::TPDFStatus status, const std::string& text) {
    using pdf::TPDFStatus;
    switch (status) {
    case TPDFStatus::pdfInProgress:
        if (FChromeMaster) FChromeMaster->Broadcast("printprogress:" + text, "");
        break;
    case TPDFStatus::pdfDone: {
        if (!FTargetPrintFile.empty()) {
            std::error_code ignored;
            fs::remove(FTargetPrintFile, ignored);
            MoveFile(PrintoutFolder() / "merged.pdf", FTargetPrintFile);
        }
        const std::string target = FTargetPrintFile;
        // Without a dialog nobody chose where the report goes, and the next one replaces it.
        if (target.empty() && FTargetDialogNotShown && FChromeMaster && fs::exists(text)) {
            FChromeMaster->Broadcast("PDF_NoSaveDialog", text);
        }
        if (FChromeMaster) FChromeMaster->Broadcast("PDF_Complete", target);
        if (FPDFManager) FPDFManager->NotifyCompletion(target);
        break;
    }
    case TPDFStatus::pdfEmailError:
        ShowMessage("Error sending email with SMTP: " + text);
        if (FChromeMaster) FChromeMaster->ConsoleLog(kEmailFailedLine);
        break;
    case TPDFStatus::pdfEmailComplete:
        if (FChromeMaster) FChromeMaster->ConsoleLog("Finished sending email.");
        break;
    case TPDFStatus::pdfEmailStarting:
        if (FChromeMaster) FChromeMaster->ConsoleLog("Starting to send email...");
        break;
    case TPDFStatus::pdfError:
        ShowMessage("Error generating PDF report: " + text);
        if (FChromeMaster) FChromeMaster->ConsoleLog(kReportFailedLine);
        break;
    }
}

}  // namespace mv
