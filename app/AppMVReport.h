#pragma once

// The report program's central object: configuration, host list, job-list workers, the job
// loader of the user interface and the PDF producer. Its published operations are what the
// main page calls by name; its handlers turn the workers' reports into commits and events.
// Main thread only.

#include "app/AppFolders.h"
#include "app/DesktopActions.h"
#include "app/HostOutages.h"
#include "app/IniFile.h"
#include "app/MainPage.h"
#include "app/ReportConfig.h"
#include "app/ReportProducer.h"
#include "app/pdf/PDFStatus.h"
#include "app/webview/FileDialogs.h"
#include "app/webview/HostCallback.h"
#include "couchdb/CouchDBFileSystem.h"
#include "couchdb/ICouchDB.h"
#include "tasks/JobLoader.h"
#include "tasks/JobsManager.h"
#include "tasks/MainLoop.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mv {

/// What the program gives the application object besides its folders.
struct TAppMVReportServices {
    tasks::MainLoop& loop;
    webview::IFileDialogs& dialogs;
    IDesktop& desktop;
    ReportProducerFactory makeReportProducer;
    /// Closes the main form, which ends the program.
    std::function<void()> closeApplication;
};

class TAppMVReport final : public webview::IHostCallback {
public:
    using Json = nlohmann::ordered_json;

    static constexpr const char* kConfigDatabase = "morvena-central";
    static constexpr const char* kConfigDocument = "config-report";

    /// Makes the data folder, reads app.ini and the configuration, creates the PDF producer.
    /// Throws when the data folder, app.ini or the first configuration document cannot be made.
    TAppMVReport(std::string htmlRoot, TAppFolders folders, TAppMVReportServices services);
    ~TAppMVReport() override;
    TAppMVReport(const TAppMVReport&) = delete;
    TAppMVReport& operator=(const TAppMVReport&) = delete;

    /// The main page; message boxes raised before it was set are shown then.
    void SetChrome(IMainPage* chrome);
    IMainPage* ChromeMaster() const { return FChromeMaster; }
    const TAppMVReportConfigDoc& Config() const { return FConfig; }
    bool OpensDevTools() const { return FOpensDevTools; }
    const std::filesystem::path& DataPath() const { return FDataPath; }
    /// The printing page: the user-interface root + "/mvreport-printout".
    std::string PrintingPageAddress() const { return FHtmlRoot + "/mvreport-printout"; }
    std::filesystem::path PrintoutFolder() const { return FDataPath / "printout" / ""; }

    /// The page's operations, found by name without regard to case.
    const webview::HostOperations& PublishedOperations() const override { return FOperations; }
    /// The registry itself, for features that publish further operations.
    webview::HostOperations& Operations() { return FOperations; }

    // ---- Page operations (published under these names) ----
    void InitialLoad();
    void AddNewPDF(const std::string& payload);
    void BrowserCreated();
    /// Closes the main form; while a report is being made or mailed the page is asked first
    /// (the event "CloseDuringReport"), and closes with CloseDroppingReport.
    void CloseApplication();
    /// Closes the main form even while a report is under way: the page's answer to the question.
    /// The dropped report's page files are removed.
    void CloseDroppingReport();
    void LoadJob(const std::string& payload);
    void LoadMeasurementAround(const std::string& payload);
    void MinimizeApplication();
    void SetLanguage(const std::string& code);
    /// Commits "SetLanguages": every language file of the language folder by its code, each with
    /// its own name ("language_name", else its code) or, when it cannot be loaded, why.
    void ListLanguages();
    /// Replaces the whole record with `freshDoc` unless it is empty, then saves and commits
    /// "LoadConfig"; a failure is shown as "Error saving config: …". While the stored document
    /// cannot be read it is read again first: once it reads, the settings changed since the page
    /// was last given the record are saved into it; until then they are kept for this run and
    /// "SetConfigUnsaved" tells the page why they are not saved.
    void SaveConfig(const std::string& freshDoc);
    /// The page's answer to "replace the configuration that cannot be read?": `freshDoc` replaces
    /// it (its bytes stay in the copy beside it). A document that reads again meanwhile is saved
    /// into as by SaveConfig.
    void ReplaceConfig(const std::string& freshDoc);
    void PersistJobSorting(const std::string& payload);
    void FolderBrowserDialogKaldo(const std::string& elementId);
    /// An open dialog for an image file; the chosen file reaches the page like a chosen folder.
    void FileBrowserDialogKaldo(const std::string& elementId);
    void SetActiveMonitor(const std::string& monitorIndex);
    /// Deletes jobs of one host: {"thread": host index, "ids": [job ids]}; a bare array of ids
    /// names jobs of the first host.
    void DeleteJobs(const std::string& payload);
    void PrintPDF(const std::string& request);
    void ExecuteFile(const std::string& pathOrAddress);
    void SelectFileInFolder(const std::string& path);
    void SelectPDFDestination(const std::string& jobName);
    void OpenJobDBForDebug();
    void FetchDailyReport(const std::string& startDate);
    void PersistPDFConfigSnapshot(const std::string& text);
    void OpenDevTools();
    void ReloadRemoteHosts(const std::string& configDoc);
    void LoadJobSheets(const std::string& payload);
    /// Starts a subnet scan from the local address (its own file of this class).
    void SearchForIPs();
    /// Signals the cancellation token of the latest scan, if there is one.
    void CancelSearchForIPs();
    /// Starts a CTP export of the selected measurements (JSON text) of the active host.
    void ExportTVI(const std::string& measurements);

    /// A closing that cannot ask (a signal, the session's end): a report under way is dropped
    /// with a line in the program's log (standard error) that names `cause`.
    void CloseWithoutAsking(const std::string& cause);
    /// The window is being closed through its frame: while a report is under way the page is
    /// asked as by CloseApplication and the window stays. Answers whether it stays.
    bool KeepWindowForQuestion();
    /// A save dialog is open, or a report is being made or mailed.
    bool ReportUnderWay() const;

    // ---- Worker handlers (main thread) ----
    void OnJobLoaded(const CouchJson& jobData, const std::string& error, const std::string& updateSpecific);
    void OnJobsMessage(tasks::TaskControl& task, const tasks::TaskMessage& msg);
    /// Scan progress to "SetIPResults", its end to the event "FinishedIPSearch".
    void OnIPSearchMessage(tasks::TaskControl& task, const tasks::TaskMessage& msg);
    /// An export's status to the event "error_with_title" or "info_with_title".
    void OnExportMessage(const tasks::TaskMessage& msg);
    /// The PDF producer's reports: progress and errors to the main page; on pdfDone the joined
    /// file moves over the chosen target, or, without a target, the event "PDF_NoSaveDialog"
    /// (no save dialog could be shown) or "PDF_SaveCancelled" tells the page where the report
    /// stays. Throws when that move fails; the target is then left as it was.
    void OnPDFStatus(pdf::TPDFStatus status, const std::string& text);

    /// Reads Documents/Kaldo/lang/<code>.json, keeps it and commits "setLanguage"; a failure
    /// is shown as "Error loading language: …".
    void LoadLanguage(const std::string& code);
    /// The host list in use; index i is the "thread" index of host i.
    const std::vector<TReportHost>& Hosts() const { return FHosts; }
    const std::string& ActiveHost() const { return FActiveHost; }
    const std::string& TargetPrintFile() const { return FTargetPrintFile; }
    const std::string& PrintingJobName() const { return FPrintingJobName; }
    TJobsManager* JobsManager() const { return FJobs.get(); }
    TJobLoader* CurrentJobLoader() const { return FCurrentJob.get(); }
    IReportProducer* PDFManager() const { return FPDFManager.get(); }

private:
    void PublishPageOperations();
    void PublishScanAndExportOperations();
    /// Keeps a worker's task control while its task runs, so that its reports reach the handler.
    void KeepWhileRunning(std::shared_ptr<tasks::TaskControl> task);
    Json ConfiguredHostAddresses() const;
    void ReadConfig();
    void ReadStoredConfig();
    std::string ShippedLanguage() const;
    void SeedConfigDocument();
    /// The stored document is not replaced by a record that was not read from it; its bytes are
    /// copied beside it for the case that the user chooses to replace it.
    void KeepStoredConfig();
    /// The stored document cannot be read: it is kept, and the user is told; the record stays empty.
    void KeepUnreadableConfig(const EUnreadableDocument& unreadable);
    /// Refuses to replace a stored document that could neither be read nor copied.
    void RequireReplaceableConfig() const;
    void SaveConfigDocument(const std::string& freshDoc, bool replaceUnread);
    /// The page's whole document becomes the record.
    void TakePageDocument(const std::string& freshDoc, TConfigCorrections& corrections);
    /// Saves into the stored document that could not be read once it reads again (or replaces
    /// it when `replace`); answers whether it was read.
    bool SaveIntoUnreadConfig(TConfigCorrections& corrections, bool replace);
    std::optional<TAppMVReportConfigDoc> ReadStoredAgain(TConfigCorrections& corrections);
    /// Applies the hosts and language of a stored document that reads again.
    void TakeMendedSettings(const TAppMVReportConfigDoc& held);
    /// {"file", "reason", "copy"} while the record held is not saved; {} once it is.
    Json UnsavedNotice() const;
    void SaveRecord();
    void ApplyHosts(const std::vector<TReportHost>& hosts);
    void CommitConfig();
    /// A notice on the page of the stored values that were replaced by usable ones.
    void TellCorrections(const TConfigCorrections& corrections);
    /// The settings file and the configuration document when they hold a password.
    std::vector<std::filesystem::path> FilesHoldingPasswords() const;
    /// Names to the page each of them that other accounts can read, with the mend.
    void TellReadableSecretFiles();
    webview::DialogAnswer PathChangedAnswer(const std::string& elementId, std::string notShownMessage);
    /// The save dialog; `then` runs once FTargetPrintFile holds the answer.
    void ChooseTargetFile(const std::string& jobName, std::function<void()> then);
    /// While a save dialog is open or a report is under way a new one is not asked for: the
    /// page is told (the event "PDF_Refused") and the answer is true.
    bool RefuseSecondReport();
    /// Commits "SetReportState" ({"underWay", "choosingFile"}) when it changed since last told.
    void TellReportState();
    /// A message box on the main page, or later when there is no page yet.
    void ShowMessage(const std::string& text);
    void OnHostUp(const CouchJson& report);
    /// A message box about a press host, in the page's language when it has the text `key`.
    std::string HostMessage(const char* key, const char* fallback, const std::string& ip,
                            const std::string& reason = {}) const;
    void OnHostUnusable(const CouchJson& report);
    /// Runs work that arrives outside a page operation; what it throws becomes a message box.
    void Guarded(const std::function<void()>& work);

    TAppMVReportConfigDoc FConfig;
    Json FLangFile = Json::object();
    std::filesystem::path FDataPath;
    std::optional<TIniFile> FIniConfig;
    IMainPage* FChromeMaster = nullptr;
    std::shared_ptr<TCouchDBFileSystem> FCouch;
    /// The stored document could not be read: nothing is saved over it until it reads again or
    /// the user chooses to replace it (its bytes are kept in FUnreadConfigCopy).
    bool FConfigKeptUnread = false;
    std::optional<std::filesystem::path> FUnreadConfigCopy;
    /// The record's JSON form as the page was last given it: what the page sends differs from it
    /// by the settings the user changed.
    Json FConfigShown;
    /// Settings changed while the stored document could not be read, and why they are not saved.
    std::set<std::string> FUnsavedSettings;
    std::optional<std::string> FUnsavedReason;
    /// The page was told that its settings are not saved.
    bool FToldUnsaved = false;
    /// Values of the stored document replaced when it was read, told at InitialLoad.
    TConfigCorrections FReadCorrections;
    std::unique_ptr<TJobsManager> FJobs;
    std::unique_ptr<TJobLoader> FCurrentJob;
    std::vector<TReportHost> FHosts;
    /// Which hosts of the current list answer; an outage is told once.
    HostOutages FHostOutages;
    std::unique_ptr<IReportProducer> FPDFManager;
    std::string FActiveHost;
    bool FPreventJobLoadNavigation = false;
    std::string FTargetPrintFile;
    /// A save dialog is open; one report is asked for at a time.
    bool FSaveDialogOpen = false;
    /// What the page was last told by "SetReportState"; null before InitialLoad.
    Json FToldReportState;
    /// The folder of the file chosen for the last report; empty before the first.
    std::filesystem::path FLastReportFolder;
    /// No save dialog could be shown for the report being made: the page is told where it stays.
    bool FTargetDialogNotShown = false;
    std::string FPrintingJobName;
    bool FOpensDevTools = false;
    /// The latest subnet scan, kept to cancel it.
    std::shared_ptr<tasks::TaskControl> taskSearchIPs;
    std::vector<std::shared_ptr<tasks::TaskControl>> FRunningWorkers;

    std::string FHtmlRoot;
    TAppFolders FFolders;
    TAppMVReportServices FServices;
    webview::HostOperations FOperations;
    std::vector<std::string> FPendingMessages;
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

}  // namespace mv
