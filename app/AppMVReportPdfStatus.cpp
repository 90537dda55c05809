// The PDF producer's reports to the application object.

#include "app/AppMVReport.h"

#include "foundation/detail/AtomicFile.h"

#include <asio/post.hpp>

#include <filesystem>

namespace mv {
namespace fs = std::filesystem;
namespace {

// The page's report dialog waits for the report and its mail; these lines end the wait on a
// failure (the message box says why).
constexpr const char* kReportFailedLine = "Error generating PDF report.";
constexpr const char* kEmailFailedLine = "Error sending email.";

}  // namespace

void TAppMVReport::OnPDFStatus(pdf::TPDFStatus status, const std::string& text) {
    using pdf::TPDFStatus;
    switch (status) {
    case TPDFStatus::pdfInProgress:
        if (FChromeMaster) FChromeMaster->Broadcast("printprogress:" + text, "");
        break;
    case TPDFStatus::pdfDone: {
        // The chosen file is replaced only now, by the complete report.
        if (!FTargetPrintFile.empty()) detail::MoveFileOver(PrintoutFolder() / "merged.pdf", FTargetPrintFile);
        const std::string target = FTargetPrintFile;
        // Nobody chose where the report goes (no dialog, or it was cancelled): the page names the
        // file where it stays until the next report replaces it.
        if (target.empty() && FChromeMaster && fs::exists(text)) {
            FChromeMaster->Broadcast(FTargetDialogNotShown ? "PDF_NoSaveDialog" : "PDF_SaveCancelled", text);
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
    // The producer ends its step (a report made, its mail started) after it reported it.
    asio::post(FServices.loop.Context(), [this, alive = std::weak_ptr<bool>(FAlive)] {
        if (!alive.expired()) TellReportState();
    });
}

}  // namespace mv
