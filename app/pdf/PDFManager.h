#pragma once

// The PDF report producer: turns one job, or one measurement (sheet) of a job, into a PDF
// file. A hidden printing view shows the printing page, which lays the report out page by
// page; each page is printed to a file of its own, the files are joined into one, and the
// report is mailed when the request asks for it. Main loop only.

#include "app/ReportProducer.h"
#include "app/pdf/PDFStatus.h"
#include "app/webview/HostCallback.h"
#include "app/webview/PageParams.h"
#include "app/webview/WebViewLoader.h"
#include "app/webview/WebViewWrapper.h"
#include "tasks/JobLoader.h"
#include "tasks/MainLoop.h"
#include "tasks/TaskControl.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace mv::pdf {

class TPDFManager final : public IReportProducer, public webview::IHostCallback {
public:
    using Json = nlohmann::ordered_json;

    /// The virtual host name under which the printing page finds the printout folder.
    static constexpr const char* kResourcesHost = "Resources";
    static constexpr const char* kLogoFile = "company_logo";
    static constexpr const char* kJoinedFile = "merged.pdf";

    /// `url` is the printing page's address, `dataFolderPath` the printout folder. The
    /// producer's own job loader (without live watch) starts at once.
    TPDFManager(tasks::MainLoop& loop, webview::WebViewLoader& loader, TPDFCallback callback, std::string url,
                std::filesystem::path dataFolderPath);
    ~TPDFManager() override;
    TPDFManager(const TPDFManager&) = delete;
    TPDFManager& operator=(const TPDFManager&) = delete;

    /// Creates the hidden printing view (replacing an earlier one); with `shouldWait` the
    /// browser page is created without navigating.
    void InitializeWebViewComponent(bool shouldWait) override;
    void SetSheetNumber(int value) override { FSheetReportMeasurementNumber = value; }
    int SheetNumber() const { return FSheetReportMeasurementNumber; }
    void SetLanguage(const Json& payload) override { FLanguage = payload; }
    /// Starts a report of the print request, from `host` (the local machine when empty).
    void PrintPDF(const Json& params, const std::string& host) override;
    /// Event "PDF_Complete" with `payload` (the report's final place) to the printing view.
    void NotifyCompletion(const std::string& payload) override;
    bool ReportUnderWay() const override;
    void DropReport() override;
    /// Starts the e-mail worker for the report file; an earlier mail task is ended first.
    void SendEmail(const std::string& filePath, const Json& params);
    void MakeVisible();

    /// Where message boxes of the producer and its printing view go (the main page).
    void SetMessageSink(std::function<void(const std::string&)> sink);

    const webview::HostOperations& PublishedOperations() const override { return FOperations; }
    webview::TWebViewWrapper* PrintingChrome() const { return FPrintingChrome.get(); }
    const webview::TPageParams& PageParams() const { return FPageParams; }
    /// The printout folder, ending in a separator.
    const std::filesystem::path& PrintoutFolder() const { return FPath; }
    bool WillSendEmail() const { return FWillSendEmail; }
    /// The latest mail task, for waiting on it.
    std::shared_ptr<tasks::TaskControl> EmailTask() const { return FTaskEmail; }

    // ---- The printing page's operations (published under these names) ----
    void BrowserCreated();
    void InitialLoad();
    void EngineIsReady();
    void PrintIsReady(const std::string& payload);
    void PagePDFReady(const std::string& payload);
    void PrintComplete();
    void MinimizeApplication();
    void ReceiveCurrentState(const std::string&) {}

private:
    void PublishOperations();
    void CreatePrintingView();
    void ApplyTemplate(const std::string& job, const std::string& sheetAndSide, const Json& templateObject);
    void CommitSetUp();
    void OnJobLoaded(const CouchJson& jobData, const std::string& error, const std::string& updateSpecific);
    void ReportProgress();
    /// Join, blank page, pdfDone and the mail (the report's last step); a failed join ends the
    /// report after the blank page.
    void FinishReport();
    void OnEmailWorkerMessage(const tasks::TaskMessage& message);
    void Status(TPDFStatus status, const std::string& text);
    void ShowMessage(const std::string& text);
    void ConsoleLog(const std::string& text);

    webview::WebViewLoader& FLoader;
    tasks::MainLoop& FLoop;
    std::unique_ptr<webview::TWebViewWrapper> FPrintingChrome;
    Json FLanguage = Json::object();
    std::string FRootURL;
    TPDFCallback FCallback;
    std::unique_ptr<TJobLoader> FCurrentJob;
    std::string FJobName;
    std::string FSheetAndSide;
    Json FTemplate = Json::object();
    int FTotalPages = 0;
    int FProgressSteps = 0;
    int FPageProgress = 0;
    int FCurrentNumber = 0;
    int FSheetReportMeasurementNumber = 0;
    webview::TPageParams FPageParams;
    std::filesystem::path FPath;
    int FWindowHeight = 0;
    int FWindowWidth = 0;
    double FMargin = 0;
    std::string FActiveHost;
    std::shared_ptr<tasks::TaskControl> FTaskEmail;
    bool FWillSendEmail = false;
    Json FEmailParams = Json::object();
    /// From a report's start to its joined file or its failure.
    bool FMakingReport = false;
    /// From the start of its mail to the mail's last word (sent or failed) or its task's end.
    bool FMailing = false;

    /// The report's final place as the owner notified it after pdfDone; empty when it did not.
    std::string FNotifiedReportFile;
    bool FCompletionNotified = false;
    /// Why the first page of the report that could not be printed is missing; empty when none.
    std::string FPageFailure;
    webview::HostOperations FOperations;
    std::function<void(const std::string&)> FMessageSink;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace mv::pdf
