// The page operations of the application object.

#include "app/AppMVReport.h"
#include "app/WorkstationAddress.h"

#include "foundation/BoundedJson.h"
#include "foundation/OwnFolders.h"
#include "foundation/TApp.h"
#include "foundation/TStr.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <utility>

namespace mv {
namespace {

// The address ends in '#', so OpenJobDBForDebug can append a job database name directly and have
// it arrive as the fragment of the admin page.
constexpr const char* kJobDatabaseAdminAddress = "http://127.0.0.1:5984/photon/_design/photon/index.html#";
constexpr const char* kFolderPickError = "Error on folder pick: ";
constexpr const char* kNoDialogShown = "no folder dialog can be shown (no display or no dialog program such as zenity)";
constexpr const char* kFilePickError = "Error on file pick: ";
constexpr const char* kNoFileDialogShown =
    "no file dialog can be shown (no display or no dialog program such as zenity)";

// The whole text as a 32-bit whole number with an optional sign; nothing otherwise.
std::optional<std::int32_t> WholeNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // std::from_chars accepts a leading minus but no plus, so a plus is stepped over by hand:
    // "+12" is read as 12.
    if (first != last && *first == '+') ++first;
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(first, last, value);
    // Requiring the parse to stop at the very end refuses trailing characters: "12" gives 12,
    // while "12px" and "12 " give nothing. Empty text and a lone "+" fail as well, and 3000000000
    // is reported as out of range for 32 bits.
    if (error != std::errc() || end != last || first == last) return std::nullopt;
    return value;
}

// A missing member, one that is not a string, and a payload that is not an object at all come back
// as empty text. Callers therefore cannot tell "absent" from "given but empty" and treat both
// alike.
std::string TextMember(const nlohmann::ordered_json& json, const char* key) {
    auto found = json.find(key);
    return found != json.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A number, or a text holding a whole number; `fallback` otherwise.
std::int64_t IntegerMember(const nlohmann::ordered_json& json, const char* key, std::int64_t fallback) {
    auto found = json.find(key);
    if (found == json.end()) return fallback;
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_number_float()) {
        // The range is tested before the cast because converting a double that does not fit the
        // integer type is undefined. NaN fails both comparisons and so takes the fallback.
        // Fractions are cut towards zero: 2.9 becomes 2.
        const double number = found->get<double>();
        return number > -1e15 && number < 1e15 ? static_cast<std::int64_t>(number) : fallback;
    }
    if (found->is_string()) return WholeNumber(found->get<std::string>()).value_or(fallback);
    return fallback;
}

// The position of the last template named `name`, else -1.
int LastTemplateNamed(const std::vector<TPDFPrintout>& templates, const std::string& name) {
    // The index is signed so that the walk can end at -1; with an empty list it starts there and
    // the loop body is never entered.
    for (int i = static_cast<int>(templates.size()) - 1; i >= 0; --i)
        if (templates[static_cast<std::size_t>(i)].name == name) return i;
    return -1;
}

// The index travels as text inside the JSON: 3 becomes {"index": "3"}. The longest int has 11
// characters, which makes 24 in all plus the terminator, well within the buffer.
std::string IndexEventValue(int index) {
    char text[40];
    std::snprintf(text, sizeof text, "{\"index\": \"%d\"}", index);
    return text;
}

}  // namespace

// Ties each operation name the page calls by to a member function, with or without a text
// argument. The names are a contract with the page, so renaming one here needs the same change
// there. The handlers hold a bare this and may run only while this object lives.
void TAppMVReport::PublishPageOperations() {
    auto& ops = FOperations;
    ops.Publish("InitialLoad", [this] { InitialLoad(); });
    ops.Publish("AddNewPDF", [this](const std::string& text) { AddNewPDF(text); });
    ops.Publish("BrowserCreated", [this] { BrowserCreated(); });
    ops.Publish("CloseApplication", [this] { CloseApplication(); });
    ops.Publish("CloseDroppingReport", [this] { CloseDroppingReport(); });
    ops.Publish("LoadJob", [this](const std::string& text) { LoadJob(text); });
    ops.Publish("LoadMeasurementAround", [this](const std::string& text) { LoadMeasurementAround(text); });
    ops.Publish("MinimizeApplication", [this] { MinimizeApplication(); });
    ops.Publish("SetLanguage", [this](const std::string& text) { SetLanguage(text); });
    ops.Publish("ListLanguages", [this] { ListLanguages(); });
    ops.Publish("SaveConfig", [this](const std::string& text) { SaveConfig(text); });
    ops.Publish("ReplaceConfig", [this](const std::string& text) { ReplaceConfig(text); });
    ops.Publish("PersistJobSorting", [this](const std::string& text) { PersistJobSorting(text); });
    ops.Publish("FolderBrowserDialogKaldo", [this](const std::string& text) { FolderBrowserDialogKaldo(text); });
    ops.Publish("FileBrowserDialogKaldo", [this](const std::string& text) { FileBrowserDialogKaldo(text); });
    ops.Publish("SetActiveMonitor", [this](const std::string& text) { SetActiveMonitor(text); });
    ops.Publish("DeleteJobs", [this](const std::string& text) { DeleteJobs(text); });
    ops.Publish("PrintPDF", [this](const std::string& text) { PrintPDF(text); });
    ops.Publish("ExecuteFile", [this](const std::string& text) { ExecuteFile(text); });
    ops.Publish("SelectFileInFolder", [this](const std::string& text) { SelectFileInFolder(text); });
    ops.Publish("SelectPDFDestination", [this](const std::string& text) { SelectPDFDestination(text); });
    ops.Publish("OpenJobDBForDebug", [this] { OpenJobDBForDebug(); });
    ops.Publish("FetchDailyReport", [this](const std::string& text) { FetchDailyReport(text); });
    ops.Publish("PersistPDFConfigSnapshot", [this](const std::string& text) { PersistPDFConfigSnapshot(text); });
    ops.Publish("OpenDevTools", [this] { OpenDevTools(); });
    ops.Publish("ReloadRemoteHosts", [this](const std::string& text) { ReloadRemoteHosts(text); });
    ops.Publish("LoadJobSheets", [this](const std::string& text) { LoadJobSheets(text); });
    // The subnet scan and the CTP export add their own names to the same table.
    PublishScanAndExportOperations();
}

void TAppMVReport::InitialLoad() {
    IMainPage* page = FChromeMaster;
    if (page) page->CommitState("SetAppVersion", TApp::GetAppVersion());
    // A configuration that could not be read is told once: its empty language is not a second fault.
    if (!FConfigKeptUnread || !FConfig.language.empty()) LoadLanguage(FConfig.language);
    ApplyHosts(FConfig.remote_hosts);
    CommitConfig();
    // std::exchange leaves the list empty, so a page that loads a second time is not told the same
    // corrections again.
    TellCorrections(std::exchange(FReadCorrections, {}));
    TellReadableSecretFiles();
    if (page) {
        page->CommitState("InitializeSorting", FConfig.SortingAsJSON());
        page->CommitState("SetRemote", std::string("True"));
        page->CommitState("PDFPutSnapshot", TStr::ReadTextResource("pdf_report_snapshot"));
    }
    if (FPDFManager) FPDFManager->InitializeWebViewComponent(true);
    // A page loaded anew knows of no report: it is told when one is under way.
    FToldReportState = {{"underWay", false}, {"choosingFile", false}};
    // TellReportState commits only when the state differs from the one last told. With both flags
    // just recorded as false, an idle application sends nothing here.
    TellReportState();
    FCurrentJob->Reload();
}

// The two names select the action. Only "name" adds a template, only "originalName" deletes one,
// two different names rename, and equal names leave the list as it is. With templates A and B,
// originalName "A" and name "C" rename the first one, and the page receives {"index": "0"}.
void TAppMVReport::AddNewPDF(const std::string& payload) {
    const Json request = ParseBoundedJson<Json>(payload);
    const std::string originalName = TextMember(request, "originalName");
    const std::string name = TextMember(request, "name");
    auto& templates = FConfig.pdf_config;
    // Looked up before the list changes, since a rename would hide the old name. It stays -1 when
    // no such template exists, and then rename and delete do nothing.
    int index = LastTemplateNamed(templates, originalName);
    if (!name.empty() && originalName.empty()) {
        templates.push_back(NewPDFTemplate(name));
        index = static_cast<int>(templates.size()) - 1;
    } else if (!name.empty() && name != originalName) {
        if (index != -1) templates[static_cast<std::size_t>(index)].name = name;
    } else if (name.empty() && !originalName.empty()) {
        if (index != -1) templates.erase(templates.begin() + index);
        // After the erase the old position would point at the following template, so the page is
        // given -1, meaning none.
        index = -1;
    }
    SaveConfig("");
    if (FChromeMaster) FChromeMaster->Broadcast("LoadPDF", IndexEventValue(index));
}

void TAppMVReport::BrowserCreated() {
    // A zoom level of 0 in the configuration counts as not set and shows the page at its normal
    // size.
    if (FChromeMaster) FChromeMaster->SetZoom(FConfig.ui_zoom_level == 0 ? 1.0 : FConfig.ui_zoom_level);
}

// While a report is under way this only sends the page an event and leaves the application open;
// the page can then go on with CloseDroppingReport. Without a page there is nobody to ask, so it
// closes at once.
void TAppMVReport::CloseApplication() {
    if (ReportUnderWay() && FChromeMaster) return FChromeMaster->Broadcast("CloseDuringReport", "");
    CloseDroppingReport();
}

void TAppMVReport::CloseDroppingReport() {
    // This asks the producer itself, not the wider ReportUnderWay of this object: an open save
    // dialog alone has no report to drop.
    if (FPDFManager && FPDFManager->ReportUnderWay()) FPDFManager->DropReport();
    if (FServices.closeApplication) FServices.closeApplication();
}

void TAppMVReport::CloseWithoutAsking(const std::string& cause) {
    // Logged before closing, because once the report is dropped the test could no longer tell that
    // there was one.
    if (ReportUnderWay())
        std::cerr << "MVReport: " << cause << " while a report was being made or mailed; it was dropped\n";
    CloseDroppingReport();
}

// True tells the caller to leave the window open because the page has been sent the question. The
// test mirrors the one in CloseApplication, so the call below asks and does not close.
bool TAppMVReport::KeepWindowForQuestion() {
    if (!ReportUnderWay() || !FChromeMaster) return false;
    CloseApplication();
    return true;
}

// An open save dialog counts too: ChooseTargetFile sets the flag before asking for the dialog, and
// the answer clears it. A second request is thus refused even before the producer has started.
bool TAppMVReport::ReportUnderWay() const { return FSaveDialogOpen || (FPDFManager && FPDFManager->ReportUnderWay()); }

void TAppMVReport::LoadJob(const std::string& payload) {
    const Json request = ParseBoundedJson<Json>(payload);
    auto initial = request.find("initial");
    // Set anew by each request, before the thread is checked, so a request refused below still
    // replaces the earlier value. Only a real JSON true counts; the text "true" does not.
    FPreventJobLoadNavigation = initial != request.end() && initial->is_boolean() && initial->get<bool>();
    const std::int64_t thread = IntegerMember(request, "thread", -1);
    // "thread" is a position in FHosts: with two hosts, 0 and 1 pass, while a missing one reads as
    // -1 and is refused. The comparison is made in 64 bits, before any narrowing cast.
    if (thread < 0 || thread >= static_cast<std::int64_t>(FHosts.size()) || !FCurrentJob) return;
    // PrintPDF and ExportTVI also use this host, so loading a job decides which host later reports
    // and exports refer to.
    FActiveHost = FHosts[static_cast<std::size_t>(thread)].ip;
    FCurrentJob->LoadJob(FActiveHost, TextMember(request, "name"), TextMember(request, "sheetAndSide"));
}

void TAppMVReport::LoadMeasurementAround(const std::string& payload) {
    if (FCurrentJob) FCurrentJob->LoadMeasurementAround(payload);
}

void TAppMVReport::MinimizeApplication() {
    if (FChromeMaster) FChromeMaster->Minimize();
}

void TAppMVReport::PersistJobSorting(const std::string& payload) {
    const Json sorting = ParseBoundedJson<Json>(payload);
    FConfig.joblist_sorting_field = TextMember(sorting, "field");
    // The direction may come as a number or as text such as "1"; a missing or unreadable one is
    // stored as 0.
    FConfig.joblist_sorting_direction = static_cast<std::int32_t>(IntegerMember(sorting, "direction", 0));
    SaveConfig("");
}

// A confirmed path reaches the page as the event "pathchanged-" + the id of the element it is for.
webview::DialogAnswer TAppMVReport::PathChangedAnswer(const std::string& elementId, std::string notShownMessage) {
    // The answer can arrive after this object is gone, so the bare this is used only once the weak
    // pointer shows it still lives. For the element "logo" a chosen path is sent as
    // "pathchanged-logo".
    return [this, alive = std::weak_ptr<bool>(FAlive), elementId, notShownMessage](webview::DialogOutcome outcome) {
        if (alive.expired()) return;
        if (!outcome.shown) return ShowMessage(notShownMessage);
        // A dialog that was shown but gave no path was cancelled; the page hears nothing and keeps
        // its old value.
        if (!outcome.path || !FChromeMaster) return;
        FChromeMaster->Broadcast("pathchanged-" + elementId, *outcome.path);
    };
}

void TAppMVReport::FolderBrowserDialogKaldo(const std::string& elementId) {
    try {
        // There are two ways to fail: an exception while asking for the dialog is caught below,
        // while a dialog that could not be shown is reported through the answer, with the message
        // built here.
        FServices.dialogs.PickFolder(PathChangedAnswer(elementId, kFolderPickError + std::string(kNoDialogShown)));
    } catch (const std::exception& e) {
        ShowMessage(kFolderPickError + std::string(e.what()));
    }
}

// The company logo is an image file, which a folder dialog cannot choose.
void TAppMVReport::FileBrowserDialogKaldo(const std::string& elementId) {
    try {
        FServices.dialogs.PickOpenFile(webview::OpenFileRequest{},
                                       PathChangedAnswer(elementId, kFilePickError + std::string(kNoFileDialogShown)));
    } catch (const std::exception& e) {
        ShowMessage(kFilePickError + std::string(e.what()));
    }
}

void TAppMVReport::SetActiveMonitor(const std::string& monitorIndex) {
    // Text that is not a whole number selects monitor 0.
    FConfig.active_monitor = WholeNumber(monitorIndex).value_or(0);
    SaveConfig("");
    if (FChromeMaster) FChromeMaster->SetFullScreen(FConfig.active_monitor, 0, 0);
}

void TAppMVReport::DeleteJobs(const std::string& payload) {
    if (!FJobs) return;
    const Json request = ParseBoundedJson<Json>(payload);
    // A bare array of ids carries no thread and goes to host 0. The object form, such as {"ids":
    // [...], "thread": 1}, has to name its host; without a valid thread it is ignored.
    if (request.is_array()) return FJobs->DeleteJobs(request.dump(), 0);
    const auto ids = request.find("ids");
    const std::int64_t thread = IntegerMember(request, "thread", -1);
    if (ids == request.end() || !ids->is_array() || thread < 0 || thread >= static_cast<std::int64_t>(FHosts.size()))
        return;
    FJobs->DeleteJobs(ids->dump(), static_cast<int>(thread));
}

void TAppMVReport::ExecuteFile(const std::string& pathOrAddress) { FServices.desktop.OpenItem(pathOrAddress); }

void TAppMVReport::SelectFileInFolder(const std::string& path) { FServices.desktop.ShowItemInFolder(path); }

void TAppMVReport::OpenJobDBForDebug() {
    // Without a job database name the address would end at its '#', so nothing is opened.
    if (!FCurrentJob || FCurrentJob->JobDBName().empty()) return;
    FServices.desktop.OpenItem(kJobDatabaseAdminAddress + FCurrentJob->JobDBName());
}

void TAppMVReport::FetchDailyReport(const std::string& startDate) {
    if (FJobs) FJobs->FetchDailyReport(startDate);
}

void TAppMVReport::PersistPDFConfigSnapshot(const std::string& text) {
    const auto file = FFolders.PDFSnapshotFile();
    // The folder comes first, as the write needs it to exist.
    MakeOwnFolderFor(file);
    TStr(text).WriteUnicodeSafe(file);
}

void TAppMVReport::OpenDevTools() {
    if (FChromeMaster) FChromeMaster->ShowDevTools();
}

// A host list with an address that is none is not applied, as it is not saved.
void TAppMVReport::ReloadRemoteHosts(const std::string& configDoc) {
    // The text is read as a whole configuration document, but only its host list is used; FConfig
    // is not written here, so the other settings in it have no effect.
    const auto hosts = TAppMVReportConfigDoc::FromJson(ParseBoundedJson<Json>(configDoc)).remote_hosts;
    RequireWorkstationAddresses(hosts, FConfig.remote_hosts);
    ApplyHosts(hosts);
}

void TAppMVReport::LoadJobSheets(const std::string& payload) {
    const Json request = ParseBoundedJson<Json>(payload);
    // A missing thread is passed on as -1 and a missing job as empty text.
    if (FJobs) FJobs->GetJobSheets(TextMember(request, "job"), static_cast<int>(IntegerMember(request, "thread", -1)));
}

}  // namespace mv
