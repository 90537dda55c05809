/*
 * Runs one report at a time through a hidden browser view, driven by calls that come back from the
 * page. PrintPDF lays out the files and navigates; InitialLoad commits the settings, EngineIsReady
 * loads the job, and OnJobLoaded passes it to the page. PrintIsReady then starts a loop of
 * PagePDFReady and PrintComplete, one round per page, until FinishReport joins the page files and,
 * if asked, mails the result. FMakingReport gates the page events, so those of a dropped or failed
 * report do not carry on the work, and FAlive guards callbacks that may run after the manager is
 * gone.
 */
#include "app/pdf/PDFManager.h"

#include "app/pdf/CompanyLogo.h"
#include "app/pdf/MergePages.h"
#include "app/pdf/PageSetup.h"
#include "app/pdf/ParallelSendEmail.h"
#include "foundation/BoundedJson.h"
#include "foundation/OwnFolders.h"
#include "tasks/DebugOutput.h"

#include <asio/post.hpp>

#include <chrono>
#include <cmath>
#include <iostream>
#include <stdexcept>

namespace mv::pdf {
namespace fs = std::filesystem;
namespace {

constexpr const char* kLocalHost = "127.0.0.1";
constexpr const char* kJoinError = "Error creating pdf document: ";
// A running mail is waited for to its end: only the mail client's own time-outs bound it.
constexpr std::chrono::hours kWaitForEarlierMail{24 * 365};

// A missing key and a value of another type both give an empty string, so callers need no check of
// their own.
std::string TextOf(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

double NumberOf(const nlohmann::ordered_json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number() ? it->get<double>() : 0.0;
}

// A whole number of a page payload ({"pages": 3}, {"number": 2}); 0 when there is none.
int IntegerOf(const std::string& payload, const char* key) {
    const auto value = TryParseBoundedJson<nlohmann::ordered_json>(payload);
    if (!value.is_object()) return 0;
    const double number = NumberOf(value, key);
    // The range test comes before the cast because converting a double that does not fit an int is
    // undefined. Fractions are cut: 2.9 gives 2, while 1e9 gives 0.
    return std::isfinite(number) && std::fabs(number) < 1e9 ? static_cast<int>(number) : 0;
}

// Rounds to the nearest whole number, halves away from zero: 37.5 gives "38".
std::string WholeNumberText(double value) { return std::to_string(std::lround(value)); }

}  // namespace

TPDFManager::TPDFManager(tasks::MainLoop& loop, webview::WebViewLoader& loader, TPDFCallback callback, std::string url,
                         fs::path dataFolderPath)
    : FLoader(loader),
      FLoop(loop),
      FRootURL(std::move(url)),
      FCallback(std::move(callback)),
      FPath(std::move(dataFolderPath)) {
    FPath /= "";  // the folder, ending in a separator
    FCurrentJob = std::make_unique<TJobLoader>(
        loop,
        [this](const CouchJson& jobData, const std::string& error, const std::string& updateSpecific) {
            OnJobLoaded(jobData, error, updateSpecific);
        },
        true);
    // The window size follows the default page parameters until ApplyTemplate sets it from a
    // template.
    FWindowWidth = InchesToPixels(FPageParams.PageWidth);
    FWindowHeight = InchesToPixels(FPageParams.PageHeight);
    PublishOperations();
}

TPDFManager::~TPDFManager() {
    // Expires the weak pointers held by posted handlers and mail messages before anything is torn
    // down, so that they no longer touch this object.
    FAlive.reset();
    FPrintingChrome.reset();
}

// These names are what a caller uses to reach the methods, so renaming one here breaks its
// callers. Operations with a payload receive it as JSON text, which IntegerOf reads.
void TPDFManager::PublishOperations() {
    FOperations.Publish("BrowserCreated", [this] { BrowserCreated(); });
    FOperations.Publish("InitialLoad", [this] { InitialLoad(); });
    FOperations.Publish("EngineIsReady", [this] { EngineIsReady(); });
    FOperations.Publish("PrintIsReady", [this](const std::string& payload) { PrintIsReady(payload); });
    FOperations.Publish("PagePDFReady", [this](const std::string& payload) { PagePDFReady(payload); });
    FOperations.Publish("PrintComplete", [this] { PrintComplete(); });
    FOperations.Publish("MinimizeApplication", [this] { MinimizeApplication(); });
    FOperations.Publish("ReceiveCurrentState", [this](const std::string& payload) { ReceiveCurrentState(payload); });
}

void TPDFManager::SetMessageSink(std::function<void(const std::string&)> sink) {
    // Kept as well as passed on, because CreatePrintingView gives it to each later view.
    FMessageSink = std::move(sink);
    if (FPrintingChrome) FPrintingChrome->SetMessageSink(FMessageSink);
}

// ---- The printing view ------------------------------------------------------------------

void TPDFManager::InitializeWebViewComponent(bool shouldWait) {
    CreatePrintingView();
    FPrintingChrome->Initialize(shouldWait);
}

// A new hidden view replaces the earlier one; its browser page is made by Initialize.
void TPDFManager::CreatePrintingView() {
    // The old view is destroyed before the new one is constructed; assignment alone would have
    // both alive for a moment.
    FPrintingChrome.reset();
    FPrintingChrome = std::make_unique<webview::TWebViewWrapper>(FLoop.Context(), FLoader, *this, FRootURL, "");
    FPrintingChrome->SetHasParentToFree(true);
    FPrintingChrome->MakeInvisible();
    if (FMessageSink) FPrintingChrome->SetMessageSink(FMessageSink);
}

void TPDFManager::MakeVisible() {
    if (FPrintingChrome) FPrintingChrome->MakeVisible();
}

void TPDFManager::BrowserCreated() {
    // Maps the host name to the report folder, where ApplyTemplate also puts the logo copy.
    if (FPrintingChrome) FPrintingChrome->RegisterHostNameMapping(kResourcesHost, FPath.string());
}

// The page calls this from inside the view's own event: the view is freed once it returns.
void TPDFManager::MinimizeApplication() {
    // The handler may run after the manager is destroyed, so `this` is used only once `alive` has
    // been checked.
    asio::post(FLoop.Context(), [this, alive = std::weak_ptr<bool>(FAlive)] {
        if (!alive.expired()) FPrintingChrome.reset();
    });
}

// ---- A report, step by step -------------------------------------------------------------

void TPDFManager::PrintPDF(const Json& params, const std::string& host) {
    FActiveHost = host.empty() ? kLocalHost : host;
    // Everything left by the report before is cleared here, including its first page failure,
    // which FinishReport would otherwise report for this one.
    FTotalPages = FProgressSteps = FPageProgress = FCurrentNumber = 0;
    FCompletionNotified = false;
    FNotifiedReportFile.clear();
    FPageFailure.clear();
    const std::string extraURL = "/" + std::to_string(FSheetReportMeasurementNumber);
    // A missing template does not stop the report here: the layout falls back to empty values, and
    // CommitSetUp refuses it when the page asks for its settings.
    const Json templateObject = params.contains("templateObject") ? params["templateObject"] : Json();
    try {
        ApplyTemplate(TextOf(params, "job"), TextOf(params, "sheetAndSide"), templateObject);
    } catch (const std::exception& e) {
        // The report's files cannot be laid out (e.g. the logo's copy finds no space).
        Status(TPDFStatus::pdfError, std::string(kJoinError) + e.what());
        return;
    }
    FWillSendEmail = !TextOf(params, "email").empty();
    // The whole parameter object is kept, since SendEmail passes it on to the mail task after the
    // join.
    FEmailParams = FWillSendEmail ? params : Json::object();
    // Set before navigation starts, because PrintIsReady and PagePDFReady ignore the page while it
    // is false.
    FMakingReport = true;

    // A view whose browser page does not exist yet (none was made, or it was freed) is made
    // now and navigates as soon as its page exists.
    if (FPrintingChrome && FPrintingChrome->IsBrowserCreated()) {
        FPrintingChrome->SetExtraURL(extraURL);
        FPrintingChrome->NavigateToPage();
        return;
    }
    CreatePrintingView();
    FPrintingChrome->SetExtraURL(extraURL);
    FPrintingChrome->Initialize(false);
}

void TPDFManager::ApplyTemplate(const std::string& job, const std::string& sheetAndSide, const Json& templateObject) {
    FJobName = job;
    FSheetAndSide = sheetAndSide;
    FTemplate = templateObject;
    // FTemplate keeps the value as given, while the layout is read from an object in any case; a
    // missing paper or margin is passed on as an empty string or 0.
    const Json layout = templateObject.is_object() ? templateObject : Json::object();
    FPageParams = ApplyPaper(FPageParams, TextOf(layout, "paper"), NumberOf(layout, "margin"));
    const PrintWindow window = WindowOf(FPageParams);
    FWindowHeight = window.height;
    FWindowWidth = window.width;
    FMargin = window.margin;
    // The folder has to exist before the logo copy and the page files are written to it.
    MakeOwnFolder(FPath);
    RefreshCompanyLogo(TextOf(layout, "company_logo"), FPath / kLogoFile);
}

void TPDFManager::InitialLoad() {
    tasks::DebugOutput("Initial load");
    try {
        CommitSetUp();
    } catch (const std::exception& e) {
        // Cleared before the status goes out, so an owner asking ReportUnderWay from its callback
        // no longer finds this report being made.
        FMakingReport = false;
        Status(TPDFStatus::pdfError, std::string("Error querying report data: ") + e.what());
        // The page asked from inside its own event: it leaves once that has returned, so that the
        // next report's address loads the page anew.
        asio::post(FLoop.Context(), [this, alive = std::weak_ptr<bool>(FAlive)] {
            if (!alive.expired() && FPrintingChrome) FPrintingChrome->NavigateBlank();
        });
    }
}

// The checks come before the first commit, so a missing view, language or template leaves the page
// without half of its settings.
void TPDFManager::CommitSetUp() {
    if (!FPrintingChrome) throw std::runtime_error("No printing view");
    if (!FLanguage.is_object()) throw std::runtime_error("No language object");
    if (!FTemplate.is_object() || FTemplate.empty()) throw std::runtime_error("No report template");
    FPrintingChrome->CommitState("setLanguage", FLanguage);
    FPrintingChrome->CommitState("PDFSetTemplate", FTemplate);
    FPrintingChrome->CommitState("PDFSetWindowHeight", std::to_string(FWindowHeight));
    FPrintingChrome->CommitState("PDFSetWindowWidth", std::to_string(FWindowWidth));
    FPrintingChrome->CommitState("PDFSetMargin", WholeNumberText(FMargin));
}

void TPDFManager::EngineIsReady() {
    // The sheet number is set before the load starts. The result arrives in OnJobLoaded through
    // the callback given in the constructor.
    FCurrentJob->SetSeetNumberToLoad(FSheetReportMeasurementNumber);
    FCurrentJob->LoadJob(FActiveHost, FJobName, FSheetAndSide);
}

// A load error ends the report: nothing can be laid out without the job.
void TPDFManager::OnJobLoaded(const CouchJson& jobData, const std::string& error, const std::string& updateSpecific) {
    if (!error.empty()) {
        FMakingReport = false;
        Status(TPDFStatus::pdfError, "Error querying report data: " + error);
        if (FPrintingChrome) FPrintingChrome->NavigateBlank();
        return;
    }
    // A call with `updateSpecific` set is dropped, so it cannot send PDF_Start again and restart
    // the layout.
    if (!updateSpecific.empty() || !FPrintingChrome) return;
    Json record = jobData;
    record["isReload"] = true;
    // Indexing creates a missing "index" as null; it is made an object so that the fields below
    // can be written and read.
    if (!record["index"].is_object()) record["index"] = Json::object();
    record["index"]["sheetAndSide"] = FSheetAndSide;
    const bool sheetReport = FSheetReportMeasurementNumber != 0;
    // A measurement number other than 0 selects the report stored with the sheet, and 0 the one in
    // the job's index.
    Json report = sheetReport ? record.value("sheet", Json::object()) : record["index"].value("report", Json::object());
    FPrintingChrome->CommitState("LoadCurrentJob", record);
    FPrintingChrome->CommitState("PDFSetIndexDoc", record["index"]);
    FPrintingChrome->CommitState("PDFSetReport", report.is_object() ? report : Json::object());
    // Sent after the commits, so the job, index and report are handed over before the page is told
    // to start.
    FPrintingChrome->Broadcast("PDF_Start", std::string());
}

void TPDFManager::PrintIsReady(const std::string& payload) {
    tasks::DebugOutput("Print ready " + payload);
    if (!FMakingReport) return;  // a dropped report
    FTotalPages = IntegerOf(payload, "pages");
    // One step for the layout and one for each page: with 3 pages there are 4 steps, the progress
    // is 1 here and reaches 4 when page 3 is ready. An unreadable payload gives 0 pages, which
    // MergePages later refuses.
    FProgressSteps = FTotalPages + 1;
    FPageProgress = 1;
    ReportProgress();
    ConsoleLog("Printing page 1");
    if (FPrintingChrome) FPrintingChrome->Broadcast("PDF_SetPage", 1LL);
}

void TPDFManager::PagePDFReady(const std::string& payload) {
    const int number = IntegerOf(payload, "number");
    tasks::DebugOutput("Ready page payload " + std::to_string(number));
    if (!FMakingReport) return;
    // PrintComplete gets no page number of its own and relies on this one to choose the next page.
    FCurrentNumber = number;
    ++FPageProgress;
    ReportProgress();
    // The file name must come from PageFile, because MergePages looks for the pages under those
    // names. Without a view no print would report its end, so PrintComplete is called directly.
    if (FPrintingChrome) FPrintingChrome->PrintPDF(PageFile(FPath, number).string(), FPageParams);
    else PrintComplete();
}

void TPDFManager::PrintComplete() {
    tasks::DebugOutput("PDF render complete");
    // A page printed while its report was dropped is not kept.
    if (!FMakingReport) return RemovePageFiles(FPath);
    // Only the first failure is kept. Printing goes on with the remaining pages, and FinishReport
    // uses the text if the join fails.
    if (FPrintingChrome && FPageFailure.empty()) FPageFailure = FPrintingChrome->LastPrintError();
    // With 3 pages, the end of page 2 asks for page 3 (2 < 3), and the end of page 3 goes on to
    // the join.
    if (FCurrentNumber < FTotalPages) {
        tasks::DebugOutput("Printing new page");
        ConsoleLog("Printing page " + std::to_string(FCurrentNumber + 1));
        if (FPrintingChrome) FPrintingChrome->Broadcast("PDF_SetPage", static_cast<long long>(FCurrentNumber + 1));
        return;
    }
    FinishReport();
}

// A report that could not be joined is not done: the joined file of the report before stays,
// and it is neither placed nor mailed as this one.
void TPDFManager::FinishReport() {
    bool joined = false;
    try {
        MergePages(FPath, FTotalPages,
                   {[this](const std::string& line) { ConsoleLog(line); },
                    [this] {
                        // Runs when the joined file is written but not yet renamed, so the owner
                        // must not look for the new report at this point.
                        FPageProgress = FProgressSteps;
                        ReportProgress();
                    }});
        joined = true;
    } catch (const std::exception& e) {
        // A page whose print failed is missing from the join: its own failure says why.
        Status(TPDFStatus::pdfError, std::string(kJoinError) + (FPageFailure.empty() ? e.what() : FPageFailure));
    }
    tasks::DebugOutput("PDF complete");
    // Cleared before the owner is called, so the callback sees the report as finished.
    FMakingReport = false;
    if (FPrintingChrome) FPrintingChrome->NavigateBlank();
    if (!joined) return;
    // Reset just before the callback, so that afterwards it tells whether the owner called
    // NotifyCompletion during it. Without that call nothing is mailed.
    FCompletionNotified = false;
    try {
        // Called directly and not through Status, which would swallow the exception that has to
        // stop the mail.
        if (FCallback) FCallback(TPDFStatus::pdfDone, (FPath / kJoinedFile).string());
    } catch (const std::exception& e) {
        // The owner could not take the report (it was not moved): nothing is mailed.
        ShowMessage(e.what());
        return;
    }
    if (!FWillSendEmail || !FCompletionNotified) return;
    // The owner may have moved the file, so the path it gave to NotifyCompletion is preferred; an
    // empty one means the joined file in the report folder.
    SendEmail(FNotifiedReportFile.empty() ? (FPath / kJoinedFile).string() : FNotifiedReportFile, FEmailParams);
}

// Meant to be called from within the pdfDone callback: FinishReport reads both fields as soon as
// that callback returns.
void TPDFManager::NotifyCompletion(const std::string& payload) {
    FCompletionNotified = true;
    FNotifiedReportFile = payload;
    if (FPrintingChrome) FPrintingChrome->Broadcast("PDF_Complete", payload);
}

bool TPDFManager::ReportUnderWay() const {
    // FMailing lasts until a done or error message arrives; the task's own state also covers a
    // mail that ended without either.
    return FMakingReport || (FMailing && FTaskEmail && !FTaskEmail->Finished());
}

// The page files already printed go; the printing page stops where it is.
void TPDFManager::DropReport() {
    // Cleared first, so late page events are ignored and a print still running has its file
    // removed by PrintComplete. A mail already running is left alone.
    FMakingReport = false;
    FTotalPages = FCurrentNumber = 0;
    if (FPrintingChrome) FPrintingChrome->NavigateBlank();
    RemovePageFiles(FPath);
}

void TPDFManager::ReportProgress() {
    Status(TPDFStatus::pdfInProgress, std::to_string(ProgressPercent(FPageProgress, FProgressSteps)));
}

// ---- Mail -------------------------------------------------------------------------------

void TPDFManager::SendEmail(const std::string& filePath, const Json& params) {
    // This blocks the caller until the earlier mail has ended, so only one mail task runs at a
    // time.
    if (FTaskEmail && !FTaskEmail->Finished()) FTaskEmail->Terminate(kWaitForEarlierMail);
    auto task = tasks::CreateTask(FLoop, std::make_unique<TParallelSendEmail>());
    // The parameters travel as JSON text, and the message handler is attached before Run so that
    // no message is missed.
    task->SetParameter("filePath", filePath)
        .SetParameter("params", params.dump())
        .OnMessage([this, alive = std::weak_ptr<bool>(FAlive)](tasks::TaskControl&, const tasks::TaskMessage& message) {
            if (!alive.expired()) OnEmailWorkerMessage(message);
        })
        .Unobserved()
        .Run();
    FTaskEmail = std::move(task);
    FMailing = true;
}

void TPDFManager::OnEmailWorkerMessage(const tasks::TaskMessage& message) {
    // Done and error both end the mailing state, while the starting message only informs the
    // owner. Unknown messages are ignored.
    switch (message.Id()) {
    case EMAIL_MSG_ERROR:
        FMailing = false;
        Status(TPDFStatus::pdfEmailError, message.AsText());
        break;
    case EMAIL_MSG_DONE:
        FMailing = false;
        Status(TPDFStatus::pdfEmailComplete, {});
        break;
    case EMAIL_MSG_STARTING:
        Status(TPDFStatus::pdfEmailStarting, {});
        break;
    default:
        break;
    }
}

// ---- Reports to the owner ---------------------------------------------------------------

void TPDFManager::Status(TPDFStatus status, const std::string& text) {
    // Without a callback the status is dropped. An exception from the owner becomes a message, so
    // it does not travel back into the page event or loop handler that led here.
    if (!FCallback) return;
    try {
        FCallback(status, text);
    } catch (const std::exception& e) {
        ShowMessage(e.what());
    }
}

void TPDFManager::ShowMessage(const std::string& text) {
    // Standard error is used only while no sink is set.
    if (FMessageSink) return FMessageSink(text);
    std::cerr << "MVReport: " << text << '\n';
}

void TPDFManager::ConsoleLog(const std::string& text) {
    // Lines are dropped while there is no view, for example after MinimizeApplication has freed
    // it.
    if (FPrintingChrome) FPrintingChrome->ConsoleLog(text);
}

}  // namespace mv::pdf
