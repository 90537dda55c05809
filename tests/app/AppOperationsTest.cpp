// The page operations of the application object, called through its operation registry.

#include "tests/app/AppTestSupport.h"

#include "foundation/TApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <sstream>
#include <random>

namespace mv::test {
namespace {

using namespace std::chrono_literals;

// Addresses in a random 127.x.y subnet where no CouchDB server listens: their workers only
// report the hosts down.
std::vector<std::string> QuietHosts(int count) {
    std::random_device seed;
    std::uniform_int_distribution<int> part(2, 250);
    const std::string subnet = "127.251." + std::to_string(part(seed)) + ".";
    std::vector<std::string> hosts;
    for (int i = 0; i < count; ++i) hosts.push_back(subnet + std::to_string(10 + i));
    return hosts;
}

// The hosts are appended to the default configuration in the given order and named "Press 1",
// "Press 2" and so on, so a host's place in the argument is also its thread index in the tests
// below.
Json ConfigWithHosts(const std::vector<std::string>& addresses) {
    Json config = AppFolderFixture::DefaultConfig();
    for (std::size_t i = 0; i < addresses.size(); ++i)
        config["remote_hosts"].push_back({{"name", "Press " + std::to_string(i + 1)}, {"ip", addresses[i]}});
    return config;
}

// Names come back in stored order with duplicates kept, so a comparison also checks where a
// template was put or removed.
std::vector<std::string> TemplateNames(const TAppMVReport& app) {
    std::vector<std::string> names;
    for (const auto& printout : app.Config().pdf_config) names.push_back(printout.name);
    return names;
}

class AppOperationsTest : public ::testing::Test {
protected:
    // The loop belongs to the fixture and so outlives the application objects that the test bodies
    // create on it.
    tasks::MainLoop loop;

    // With no dialog program the page hears why nothing happens, and no path is posted.
    void ExpectDialogRefused(AppUnderTest& under, const char* operation, const char* element,
                             const std::string& message) {
        // Clearing first lets the helper demand exactly one message, whatever the test posted
        // before.
        under.page.Clear();
        // The flag is not set back, so dialogs stay refused for the rest of the test; callers use
        // this helper as their last step.
        under.dialogs.shown = false;
        // The caller has usually answered dialogs already, so the wait is for one more than the
        // present count and not for a fixed number.
        const int before = under.dialogs.answered;
        under.Call(operation, element);
        ASSERT_TRUE(loop.RunUntil([&] { return under.dialogs.answered == before + 1; }, 5s));
        const auto messages = under.page.Messages();
        ASSERT_EQ(messages.size(), 1u);
        // Only the start of the message is compared; further text may follow it.
        EXPECT_EQ(messages[0].rfind(message, 0), 0u) << messages[0];
        EXPECT_TRUE(under.page.Of("event").empty());
    }
};

TEST_F(AppOperationsTest, InitialLoadCommitsTheProgramStateInOrder) {
    AppFolderFixture folders(ConfigWithHosts(QuietHosts(1)));
    AppUnderTest under(loop, folders);
    // The name is in lower case here and written InitialLoad further down; both have to reach the
    // same operation.
    under.Call("initialload");
    EXPECT_EQ(under.page.CommitNames(), (std::vector<std::string>{"SetAppVersion", "setLanguage", "LoadConfig",
                                                                  "InitializeSorting", "SetRemote", "PDFPutSnapshot"}));
    // These are the same commits in the same order as the names just checked, so each index below
    // belongs to the name at that place: 0 is SetAppVersion, 5 is PDFPutSnapshot.
    const auto commits = under.page.Of("commit");
    EXPECT_EQ(commits[0].value, TApp::GetAppVersion());
    EXPECT_EQ(commits[1].value["language"], "English");
    EXPECT_EQ(commits[2].value, under.app->Config().ToJson());
    EXPECT_EQ(commits[3].value, R"({"field":"timestamp","direction":-1})") << "a string holding JSON";
    // The page gets the text "True" here, not a JSON boolean.
    EXPECT_EQ(commits[4].value, "True");
    ASSERT_TRUE(commits[5].value.is_string());
    // The snapshot travels as text inside the commit, so it has to be parsed before its fields can
    // be read.
    const Json snapshot = Json::parse(commits[5].value.get<std::string>());
    EXPECT_EQ(snapshot["windowHeight"], 1588);
    EXPECT_EQ(snapshot["windowWidth"], 1122);
    EXPECT_EQ(snapshot["margin"], 19);
    for (const char* key : {"currentjob", "pdfIndexDoc", "pdfTemplate", "pdfReportDoc"})
        EXPECT_TRUE(snapshot[key].is_object()) << key;

    ASSERT_EQ(under.producer->calls.size(), 1u);
    // Loading the page may only prepare the report producer once; any further call would show in
    // the size check above.
    EXPECT_EQ(under.producer->calls[0], (std::pair<std::string, Json>{"Initialize", true}));
    ASSERT_NE(under.app->JobsManager(), nullptr);
    EXPECT_EQ(under.app->JobsManager()->WorkerCount(), 1u);
    EXPECT_EQ(under.page.Of("presshosts").at(0).value, Json(std::vector<std::string>{under.app->Hosts()[0].ip}));

    // A second InitialLoad (a reloaded page) keeps the job loader and replaces the jobs manager.
    TJobLoader* loader = under.app->CurrentJobLoader();
    under.Call("InitialLoad");
    EXPECT_EQ(under.app->CurrentJobLoader(), loader);
}

struct AddNewPDFCase {
    // This text becomes part of the test's name, so it may hold only letters, digits and
    // underscores and must differ from case to case.
    const char* what;
    // In a request, an empty or absent originalName with a name appends, an originalName with an
    // empty name deletes, and two names rename.
    const char* request;
    std::vector<std::string> templates;  // names afterwards
    // The position posted to the page: that of the appended, renamed or unchanged template, and -1
    // after a deletion or when nothing matched.
    int index;
};

class AddNewPDFTest : public AppOperationsTest, public ::testing::WithParamInterface<AddNewPDFCase> {};

TEST_P(AddNewPDFTest, ChangesTheTemplatesSavesAndPostsTheIndex) {
    const auto& c = GetParam();
    Json config = AppFolderFixture::DefaultConfig();
    // The templates are now Full, Daily, Short, Daily. The repeated name shows which of two equal
    // names is changed: the later one, at index 3.
    config["pdf_config"].push_back({{"name", "Daily"}, {"paper", "A4"}, {"margin", 1}});  // a second Daily
    AppFolderFixture folders(config);
    AppUnderTest under(loop, folders);
    under.Call("AddNewPDF", c.request);

    EXPECT_EQ(TemplateNames(*under.app), c.templates);
    // Exactly two entries are allowed, and their order matters: the page must have the new
    // configuration before it gets an index into its template list.
    ASSERT_EQ(under.page.entries.size(), 2u);
    EXPECT_EQ(under.page.entries[0].name, "LoadConfig") << "saved first";
    EXPECT_EQ(under.page.entries[1].kind, "event");
    EXPECT_EQ(under.page.entries[1].name, "LoadPDF");
    // The event carries text, and the number within it is quoted as well, so a deletion posts
    // {"index": "-1"}.
    EXPECT_EQ(under.page.entries[1].value, "{\"index\": \"" + std::to_string(c.index) + "\"}");
    std::vector<std::string> stored;
    // The configuration is kept in a variable because a loop directly over an element of the
    // returned temporary could outlive that temporary.
    const Json storedConfig = folders.StoredConfig();
    for (const auto& printout : storedConfig["pdf_config"]) stored.push_back(printout["name"]);
    // The file must agree with the list in memory, also in the cases that change nothing.
    EXPECT_EQ(stored, c.templates);
}

// Appending to four templates gives index 4. Deleting or renaming "Daily" touches index 3 and
// leaves the one at index 1. Lower-case "daily" matches nothing, so the list stays whole and the
// index is -1.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddNewPDFTest,
    ::testing::Values(
        AddNewPDFCase{
            "append", R"({"originalName": "", "name": "Weekly"})", {"Full", "Daily", "Short", "Daily", "Weekly"}, 4},
        AddNewPDFCase{
            "append_without_originalName", R"({"name": "Daily"})", {"Full", "Daily", "Short", "Daily", "Daily"}, 4},
        AddNewPDFCase{"delete_removes_the_later_Daily",
                      R"({"originalName": "Daily", "name": ""})",
                      {"Full", "Daily", "Short"},
                      -1},
        AddNewPDFCase{
            "delete_missing", R"({"originalName": "Nope", "name": ""})", {"Full", "Daily", "Short", "Daily"}, -1},
        AddNewPDFCase{"same_name_changes_nothing",
                      R"({"originalName": "Short", "name": "Short"})",
                      {"Full", "Daily", "Short", "Daily"},
                      2},
        AddNewPDFCase{"rename_the_later_Daily",
                      R"({"originalName": "Daily", "name": "Nightly"})",
                      {"Full", "Daily", "Short", "Nightly"},
                      3},
        AddNewPDFCase{
            "rename_missing", R"({"originalName": "Nope", "name": "X"})", {"Full", "Daily", "Short", "Daily"}, -1},
        AddNewPDFCase{"both_empty", R"({})", {"Full", "Daily", "Short", "Daily"}, -1},
        AddNewPDFCase{
            "exact_names_only", R"({"originalName": "daily", "name": ""})", {"Full", "Daily", "Short", "Daily"}, -1}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(AppOperationsTest, AnAppendedTemplateIsA4WithJobDetailsOnly) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    under.Call("AddNewPDF", R"({"originalName": "", "name": "Daily"})");
    // Comparing the whole JSON form catches a difference in any field it holds. The default
    // templates already include a Daily, so appending does not require a new name.
    EXPECT_EQ(ToJson(under.app->Config().pdf_config.back()), ToJson(NewPDFTemplate("Daily")));
    EXPECT_EQ(under.page.entries.back().value, R"({"index": "3"})") << "three templates existed";
}

TEST_F(AppOperationsTest, SetActiveMonitorStoresAWholeNumberAndFillsThatMonitor) {
    // The whole text must be an integer. A sign is accepted, but a leading blank, a fraction,
    // letters, empty text or a number too large for int all give 0.
    const std::vector<std::pair<std::string, int>> cases{{"abc", 0}, {"2", 2},   {"+1", 1}, {"-1", -1},
                                                         {"", 0},    {"1.5", 0}, {" 2", 0}, {"99999999999", 0}};
    // One application serves all cases in turn, so a bad text is seen to replace the earlier
    // value: the empty text comes after "-1" and must store 0, not keep -1.
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    for (const auto& [text, stored] : cases) {
        under.page.Clear();
        under.Call("SetActiveMonitor", text);
        EXPECT_EQ(under.app->Config().active_monitor, stored) << text;
        EXPECT_EQ(folders.StoredConfig()["active_monitor"], stored) << text;
        // Each call both saves the configuration and places the window again, even when the text
        // was unusable.
        ASSERT_EQ(under.page.entries.size(), 2u) << text;
        EXPECT_EQ(under.page.entries[0].name, "LoadConfig");
        EXPECT_EQ(under.page.entries[1].kind, "fullscreen");
        EXPECT_EQ(under.page.entries[1].value, Json::array({stored, 0, 0})) << "no fixed sizes here";
    }
}

TEST_F(AppOperationsTest, LoadJobTakesTheHostByItsThreadIndex) {
    const auto hosts = QuietHosts(2);
    AppFolderFixture folders(ConfigWithHosts(hosts));
    AppUnderTest under(loop, folders);
    under.Call("InitialLoad");
    under.page.Clear();
    // With two hosts the valid indexes are 0 and 1, so 2 is the first one past the end. A request
    // without a thread is treated like one outside the range.
    for (const char* outside : {R"({"thread": 7, "name": "job-1"})", R"({"thread": -1, "name": "job-1"})",
                                R"({"thread": 2, "name": "job-1"})", R"({"name": "job-1"})"}) {
        under.Call("LoadJob", outside);
        // A refused request must leave both the host and the job name empty; setting only one of
        // them would pair a job with the wrong host.
        EXPECT_EQ(under.app->ActiveHost(), "") << outside;
        EXPECT_EQ(under.app->CurrentJobLoader()->CurrentJobName(), "") << outside;
    }
    // Index 1 is the second host, which shows that counting starts at 0.
    under.Call("LoadJob", R"({"thread": 1, "name": "job-1", "sheetAndSide": "1Front", "initial": true})");
    EXPECT_EQ(under.app->ActiveHost(), hosts[1]);
    EXPECT_EQ(under.app->CurrentJobLoader()->CurrentJobName(), "job-1");
    // The page was last cleared before the refused requests, so this also shows that an index
    // outside the range raises no message.
    EXPECT_TRUE(under.page.Messages().empty());

    // Text that is no JSON is handled differently from a bad index: it fails before any field is
    // read, and the page is told.
    under.Call("LoadJob", "{ not json");
    ASSERT_EQ(under.page.Messages().size(), 1u) << "the dispatcher's error message box";
}

TEST_F(AppOperationsTest, ReloadRemoteHostsRestartsTheWorkersWithoutSaving) {
    const auto hosts = QuietHosts(3);
    AppFolderFixture folders(ConfigWithHosts({hosts[0]}));
    AppUnderTest under(loop, folders);
    under.Call("InitialLoad");
    // The raw text of the file is kept, so even a rewrite with equal values but another layout
    // would be noticed.
    const std::string storedBefore = ReadFile(folders.StoredConfigFile());
    const Json configBefore = under.app->Config().ToJson();

    under.page.Clear();
    // A whole configuration is sent, but only its host list takes effect, and only for the running
    // workers. The configuration in memory and the file both keep the one saved host.
    under.Call("ReloadRemoteHosts", ConfigWithHosts({hosts[1], hosts[2]}).dump());
    EXPECT_EQ(under.app->Hosts().size(), 2u);
    EXPECT_EQ(under.app->JobsManager()->WorkerCount(), 2u);
    EXPECT_EQ(under.app->Config().ToJson(), configBefore);
    EXPECT_EQ(ReadFile(folders.StoredConfigFile()), storedBefore);
    EXPECT_TRUE(under.page.CommitNames().empty());

    // Loading the page again takes the hosts from the saved configuration, so the two temporary
    // ones disappear.
    under.Call("InitialLoad");
    ASSERT_EQ(under.app->Hosts().size(), 1u) << "the saved list again";
    EXPECT_EQ(under.app->Hosts()[0].ip, hosts[0]);
}

TEST_F(AppOperationsTest, AHostListWithAnAddressThatIsNoneIsNeitherSavedNorApplied) {
    const auto hosts = QuietHosts(1);
    AppFolderFixture folders(ConfigWithHosts({hosts[0]}));
    AppUnderTest under(loop, folders);
    under.Call("InitialLoad");
    const std::string storedBefore = ReadFile(folders.StoredConfigFile());
    // The first address is valid and the second has a comma for a dot. One bad entry must cause
    // the whole list to be refused, not just that entry.
    const Json withTypo = ConfigWithHosts({hosts[0], "127.0.0,5"});
    // Both operations meet the same check; SaveConfig puts its own words before the reason, while
    // ReloadRemoteHosts passes it on as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"SaveConfig", "Error saving config: not a workstation address: \"127.0.0,5\""},
        {"ReloadRemoteHosts", "not a workstation address: \"127.0.0,5\""},
    };
    for (const auto& [operation, message] : cases) {
        under.page.Clear();
        under.Call(operation, withTypo.dump());
        EXPECT_EQ(under.page.Messages(), std::vector<std::string>{message}) << operation;
        EXPECT_TRUE(under.page.CommitNames().empty()) << operation;
        EXPECT_EQ(ReadFile(folders.StoredConfigFile()), storedBefore) << operation;
        // The running state is checked as well as the file: a refusal that came after the old
        // workers had been stopped would show here.
        ASSERT_EQ(under.app->Hosts().size(), 1u) << operation;
        EXPECT_EQ(under.app->JobsManager()->WorkerCount(), 1u) << operation;
    }

    // A list that holds the address, written right, is saved.
    under.page.Clear();
    under.Call("SaveConfig", ConfigWithHosts({hosts[0], "127.0.0.5"}).dump());
    EXPECT_TRUE(under.page.Messages().empty());
    EXPECT_EQ(folders.StoredConfig()["remote_hosts"][1]["ip"], "127.0.0.5");
}

TEST_F(AppOperationsTest, OperationsThatNeedWorkersDoNothingBeforeInitialLoad) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    // The job loader and the jobs manager do not exist until InitialLoad, so each of these
    // operations has to notice that and return without a message, an event or an opened address.
    under.Call("DeleteJobs", R"(["job-1"])");
    under.Call("FetchDailyReport", "2026-01-01");
    under.Call("LoadJobSheets", R"({"job": "job-1", "thread": 0})");
    under.Call("LoadJob", R"({"thread": 0, "name": "job-1"})");
    under.Call("LoadMeasurementAround", R"({"current": 1, "isPlus": true})");
    under.Call("OpenJobDBForDebug");
    EXPECT_TRUE(under.page.entries.empty());
    EXPECT_TRUE(under.desktop.opened.empty());
}

TEST_F(AppOperationsTest, WindowAndDesktopOperations) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    under.Call("BrowserCreated");
    under.Call("MinimizeApplication");
    under.Call("OpenDevTools");
    under.Call("CloseApplication");
    // Four operations leave three page entries, because closing the application goes to the close
    // request counter and not to the page.
    ASSERT_EQ(under.page.entries.size(), 3u);
    EXPECT_EQ(under.page.entries[0].kind, "zoom");
    EXPECT_EQ(under.page.entries[0].value, 1.25);
    EXPECT_EQ(under.page.entries[1].kind, "minimize");
    EXPECT_EQ(under.page.entries[2].kind, "devtools");
    EXPECT_EQ(under.closeRequests, 1);

    // The path has a blank in it and must reach the desktop unchanged, neither quoted nor split.
    under.Call("ExecuteFile", "/srv/reports/job 1.pdf");
    under.Call("SelectFileInFolder", "/srv/reports/job 1.pdf");
    EXPECT_EQ(under.desktop.opened, (std::vector<std::string>{"/srv/reports/job 1.pdf"}));
    EXPECT_EQ(under.desktop.shown, (std::vector<std::string>{"/srv/reports/job 1.pdf"}));

    under.Call("InitialLoad");
    // The database name is set by hand since no job has been loaded. It becomes the part after #
    // in the opened address, and InitialLoad has to come first because it creates the loader.
    under.app->CurrentJobLoader()->SetJobDBName("jobdb-000004");
    under.Call("OpenJobDBForDebug");
    EXPECT_EQ(under.desktop.opened.back(), "http://127.0.0.1:5984/photon/_design/photon/index.html#jobdb-000004");
}

TEST_F(AppOperationsTest, PersistOperationsWriteTheirFixedPlaces) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    // Sorting is kept in two configuration fields, and the change must reach both the file and the
    // configuration in memory.
    under.Call("PersistJobSorting", R"({"field": "name", "direction": 1})");
    EXPECT_EQ(folders.StoredConfig()["joblist_sorting_field"], "name");
    EXPECT_EQ(folders.StoredConfig()["joblist_sorting_direction"], 1);
    // The text is compared character by character, so the order of the fields and the lack of
    // blanks count.
    EXPECT_EQ(under.app->Config().SortingAsJSON(), R"({"field":"name","direction":1})");

    // The two escaped bytes are one UTF-8 letter, and the text ends in a line break. The file must
    // hold exactly these bytes, without re-encoding, trimming or formatting.
    const std::string snapshot = "{\"pdf\": \"snapshot \xC3\xA4\"}\n";
    under.Call("PersistPDFConfigSnapshot", snapshot);
    under.Call("PersistPDFConfigSnapshot", snapshot);  // replaces the file
    EXPECT_EQ(ReadFile(folders.Folders().PDFSnapshotFile()), snapshot);
}

TEST_F(AppOperationsTest, FolderDialogPostsThePathChangedEventOnlyWhenConfirmed) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    // The answers are used up in order, one per dialog; an empty optional stands for a cancelled
    // dialog.
    under.dialogs.answers = {std::string("/srv/input"), std::nullopt};
    under.Call("FolderBrowserDialogKaldo", "inputFolder");
    under.Call("FolderBrowserDialogKaldo", "outputFolder");
    // A cancelled dialog leaves nothing on the page to wait for, so the loop runs for a fixed time
    // in which a wrong second event would arrive.
    loop.RunFor(100ms);
    EXPECT_EQ(under.dialogs.folderRequests, 2);
    ASSERT_EQ(under.page.entries.size(), 1u);
    EXPECT_EQ(under.page.entries[0].kind, "event");
    // The element's name is carried in the event's name, which tells the page which input field
    // the path is for.
    EXPECT_EQ(under.page.entries[0].name, "pathchanged-inputFolder");
    EXPECT_EQ(under.page.entries[0].value, "/srv/input");

    ExpectDialogRefused(under, "FolderBrowserDialogKaldo", "inputFolder",
                        "Error on folder pick: no folder dialog can be shown");
}

TEST_F(AppOperationsTest, LogoDialogOffersImageFilesAndPostsTheChosenFile) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    under.dialogs.answers = {std::string("/srv/logos/acme.png"), std::nullopt};
    under.Call("FileBrowserDialogKaldo", "pdf-company-logo");
    under.Call("FileBrowserDialogKaldo", "pdf-company-logo");
    // The wait is for both answers, so the cancelled dialog is over before the events are counted.
    ASSERT_TRUE(loop.RunUntil([&] { return under.dialogs.answered == 2; }, 5s));
    ASSERT_EQ(under.dialogs.openRequests.size(), 2u);
    const auto& patterns = under.dialogs.openRequests[0].patterns;
    EXPECT_NE(std::find(patterns.begin(), patterns.end(), "*.png"), patterns.end());
    // Picking a file must not go through the folder dialog that the other operation uses.
    EXPECT_EQ(under.dialogs.folderRequests, 0);
    const auto events = under.page.Of("event");
    ASSERT_EQ(events.size(), 1u);  // the cancelled dialog posts nothing
    EXPECT_EQ(events[0].name, "pathchanged-pdf-company-logo");
    EXPECT_EQ(events[0].value, "/srv/logos/acme.png");

    ExpectDialogRefused(under, "FileBrowserDialogKaldo", "pdf-company-logo",
                        "Error on file pick: no file dialog can be shown");
}

TEST_F(AppOperationsTest, PrintPDFChoosesTheTargetThenStartsTheReport) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const auto target = folders.Folders().documents / "job-1.pdf";
    // The folder has to exist before the earlier report can be written into it.
    std::filesystem::create_directories(target.parent_path());
    WriteFile(target, "an earlier report");
    under.dialogs.answers = {target.string(), std::nullopt};

    const std::string sheetReport =
        R"({"reportType": "Sheet report", "number": 4, "job": "job-1", "sheetAndSide": "1Front"})";
    // The call only opens the save dialog. The producer is reached once the loop has delivered the
    // answer, with three calls in this order: sheet number, language, print.
    under.Call("PrintPDF", sheetReport);
    ASSERT_TRUE(loop.RunUntil([&] { return under.producer->calls.size() == 3; }, 5s));
    EXPECT_TRUE(std::filesystem::is_directory(under.app->PrintoutFolder()));
    EXPECT_EQ(ReadFile(target), "an earlier report") << "the chosen file stays until a finished report replaces it";
    EXPECT_EQ(under.app->TargetPrintFile(), target.string());
    EXPECT_EQ(under.dialogs.saveRequests.at(0).proposedName, "job-1");
    EXPECT_EQ(under.dialogs.saveRequests.at(0).defaultExtension, "pdf");
    EXPECT_EQ(under.dialogs.saveRequests.at(0).filterMask, "*.pdf");
    EXPECT_TRUE(under.dialogs.saveRequests.at(0).confirmOverwrite);
    EXPECT_EQ(under.producer->calls[0], (std::pair<std::string, Json>{"SetSheetNumber", 4}));
    EXPECT_EQ(under.producer->calls[1].first, "SetLanguage");
    // The page's request is handed on whole as parsed JSON, not reduced to the fields read here.
    EXPECT_EQ(under.producer->calls[2],
              (std::pair<std::string, Json>{"PrintPDF", Json::array({Json::parse(sheetReport), ""})}));

    // A job report after a sheet report, its dialog cancelled: sheet number 0 and no target.
    under.producer->calls.clear();
    // The number 4 is sent again on purpose: it counts only for a sheet report, so 0 must arrive
    // and overwrite the 4 set by the report before.
    under.Call("PrintPDF", R"({"reportType": "Job report", "number": 4, "job": "job-2"})");
    ASSERT_TRUE(loop.RunUntil([&] { return under.producer->calls.size() == 3; }, 5s));
    EXPECT_EQ(under.producer->calls[0], (std::pair<std::string, Json>{"SetSheetNumber", 0}));
    // Cancelling the dialog does not cancel the report. It is still made, but the target of the
    // previous report must be cleared, or that file would be replaced.
    EXPECT_EQ(under.app->TargetPrintFile(), "");
    EXPECT_EQ(under.app->PrintingJobName(), "job-2");
}

// The job's name is proposed as a file name, never as a path, in the folder of the last report,
// else in Documents: never in the program's working folder.
TEST_F(AppOperationsTest, TheReportIsProposedAsASafeNameWhereTheLastReportWent) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const auto documents = folders.Folders().documents;
    const auto reports = documents / "Berichte";
    std::filesystem::create_directories(reports);
    // The first dialog is answered with a file in another folder, which is what the second
    // proposal should remember; the second is cancelled.
    under.dialogs.answers = {(reports / "first.pdf").string(), std::nullopt};

    under.Call("PrintPDF", Json{{"reportType", "Job report"}, {"job", "12/18入稿 チラシ#2 (再版)"}}.dump());
    ASSERT_TRUE(loop.RunUntil([&] { return under.dialogs.answered == 1; }, 5s));
    under.Call("SelectPDFDestination", "Job: A/B");
    ASSERT_TRUE(loop.RunUntil([&] { return under.dialogs.answered == 2; }, 5s));

    ASSERT_EQ(under.dialogs.saveRequests.size(), 2u);
    // Only the slash is replaced, as it would split the name into folders: 12/18 becomes 12_18.
    // Blanks, the # sign, brackets and Japanese characters stay.
    EXPECT_EQ(under.dialogs.saveRequests[0].proposedName, "12_18入稿 チラシ#2 (再版)");
    // No report has been saved yet, so the documents folder is proposed.
    EXPECT_EQ(under.dialogs.saveRequests[0].folder, documents);
    // The colon is replaced as well as the slash, each by one underscore, and the blank after the
    // colon stays.
    EXPECT_EQ(under.dialogs.saveRequests[1].proposedName, "Job_ A_B");
    EXPECT_EQ(under.dialogs.saveRequests[1].folder, reports);
}

// Closing while a report waits for its file, is being made or is being mailed asks the page
// first; a closing that cannot ask leaves a line in the log.
TEST_F(AppOperationsTest, ClosingDuringAReportAsks) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const auto asked = [&] { return under.page.Of("event", "CloseDuringReport").size(); };

    // The dialog's answer is delivered only while the loop runs, so the closing on the next line
    // surely meets an open dialog.
    under.Call("PrintPDF", R"({"reportType": "Job report", "job": "job-1"})");
    under.Call("CloseApplication");  // the save dialog has not answered yet
    EXPECT_EQ(asked(), 1u);
    ASSERT_TRUE(loop.RunUntil([&] { return under.dialogs.answered == 1; }, 5s));
    // The test's producer does not change this flag by itself, so the test sets it to act out a
    // report in the making.
    under.producer->underWay = true;
    under.Call("CloseApplication");
    EXPECT_EQ(asked(), 2u);
    EXPECT_EQ(under.closeRequests, 0);
    // This is the page's answer to the question: it closes at once although the report is still
    // under way.
    under.Call("CloseDroppingReport");
    EXPECT_EQ(under.closeRequests, 1);

    std::stringstream log;
    // std::cerr writes into a local stream for a while. It must get its own buffer back before
    // that stream is destroyed, so no ASSERT, which would leave the test early, may stand in
    // between.
    std::streambuf* const standardError = std::cerr.rdbuf(log.rdbuf());
    under.app->CloseWithoutAsking("ended by signal 15 (Terminated)");
    // The second closing finds no report under way, so it must close without adding a line to the
    // log.
    under.producer->underWay = false;
    under.app->CloseWithoutAsking("ended by signal 1 (Hangup)");
    std::cerr.rdbuf(standardError);
    // One close came from the page's answer and two from the calls without a question.
    EXPECT_EQ(under.closeRequests, 3);
    EXPECT_EQ(log.str(),
              "MVReport: ended by signal 15 (Terminated) while a report was being made or mailed; it was dropped\n");

    // With nothing under way the same operation that asked twice before now closes directly, and
    // the number of questions stays at 2.
    under.Call("CloseApplication");
    EXPECT_EQ(under.closeRequests, 4);
    EXPECT_EQ(asked(), 2u);
}

// One report at a time: while the first one's save dialog is open, or while it is being made
// or mailed, a second request (a click, another report dialog) opens no dialog and starts no
// report; the page is told why, and learns when a report is under way so that it can wait.
TEST_F(AppOperationsTest, ASecondReportAskedWhileOneIsUnderWayIsRefusedAndThePageKnowsIt) {
    const std::string request = R"({"reportType": "Job report", "job": "job-1"})";
    struct Case {
        const char* name;
        const char* second;      // the operation that asks for the second report
        bool secondWhileMaking;  // asked once the first is being made, else while its dialog is open
        const char* refusedBecause;
    } cases[] = {
        {"a second report while the save dialog is open", "PrintPDF", false, "choosingFile"},
        {"a second save dialog while the first is open", "SelectPDFDestination", false, "choosingFile"},
        {"a second report while the first is being made", "PrintPDF", true, "underWay"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolderFixture folders;
        AppUnderTest under(loop, folders);
        // A second answer lies ready so that a wrongly opened second dialog would be seen: the
        // target would become /tmp/second.pdf.
        under.dialogs.answers = {std::string("/tmp/first.pdf"), std::string("/tmp/second.pdf")};
        under.Call("PrintPDF", request);
        EXPECT_TRUE(under.app->ReportUnderWay()) << "the open save dialog is part of the report";
        if (c.secondWhileMaking) {
            // The flag is set before the loop delivers the dialog's answer, so the state posted
            // after that answer already shows a report being made.
            under.producer->underWay = true;  // as the producer is once it has the request
            ASSERT_TRUE(loop.RunUntil([&] { return under.dialogs.answered == 1; }, 5s));
        }
        // The two operations take different arguments: PrintPDF a JSON request,
        // SelectPDFDestination just the job's name.
        under.Call(c.second, c.second == std::string("PrintPDF") ? request : "job-1");
        // In the first two cases the first dialog is answered only now, after the refusal. The
        // first report must still go ahead as if nothing had been asked in between.
        loop.RunFor(100ms);

        EXPECT_EQ(under.dialogs.saveRequests.size(), 1u);
        EXPECT_EQ(under.app->TargetPrintFile(), "/tmp/first.pdf");
        const auto prints = std::count_if(under.producer->calls.begin(), under.producer->calls.end(),
                                          [](const auto& call) { return call.first == "PrintPDF"; });
        // One print in every case: the first report is neither lost nor started twice.
        EXPECT_EQ(prints, 1);
        const auto refused = under.page.Of("event", "PDF_Refused");
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].value, c.refusedBecause);
        std::vector<Json> told;
        for (const auto& entry : under.page.Of("commit", "SetReportState")) told.push_back(entry.value);
        ASSERT_FALSE(told.empty());
        // The first state is posted as soon as the report is asked for, with the dialog still
        // open, and so counts as under way already.
        EXPECT_EQ(told.front(), (Json{{"underWay", true}, {"choosingFile", true}}));
        // The last state follows the producer's flag. It is true only in the third case, where the
        // test set it; in the other two the page learns that it need not wait any longer.
        EXPECT_EQ(told.back(), (Json{{"underWay", c.secondWhileMaking}, {"choosingFile", false}}));
    }
}

// Closing the program drops the report under way, and its page files with it.
TEST_F(AppOperationsTest, ADroppedReportIsGivenUp) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    // The flag stays true through the next two closings, since dropping does not change it here,
    // and each of them has to tell the producer.
    under.producer->underWay = true;
    under.Call("CloseDroppingReport");
    under.app->CloseWithoutAsking("ended by signal 15 (Terminated)");
    under.producer->underWay = false;
    under.Call("CloseApplication");
    const auto drops = std::count_if(under.producer->calls.begin(), under.producer->calls.end(),
                                     [](const auto& call) { return call.first == "DropReport"; });
    // Three closings give two drops: the last one found no report under way and must not send one.
    EXPECT_EQ(drops, 2);
    EXPECT_EQ(under.closeRequests, 3);
}

// The window manager's close button: the window stays only while a report is under way, and
// the page is asked as by its own close button.
TEST_F(AppOperationsTest, ClosingTheWindowThroughItsFrameAsksOnlyDuringAReport) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const auto asked = [&] { return under.page.Of("event", "CloseDuringReport").size(); };

    // The result tells the window whether to stay open. False lets it close, and no question may
    // be posted then.
    EXPECT_FALSE(under.app->KeepWindowForQuestion());
    EXPECT_EQ(asked(), 0u);
    under.producer->underWay = true;
    // Asking whether the window stays also posts the question to the page, so each call during a
    // report adds one event.
    EXPECT_TRUE(under.app->KeepWindowForQuestion());
    EXPECT_EQ(asked(), 1u);
    // Keeping the window must not start a close by itself; that is left to the page's answer.
    EXPECT_EQ(under.closeRequests, 0);
}

TEST_F(AppOperationsTest, SelectPDFDestinationAloneOnlyChoosesTheTarget) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    // The folder in this path need not exist: choosing a target neither creates nor checks it, and
    // no message is posted.
    under.dialogs.answers = {std::string("/tmp/none-such-dir-for-mv/report.pdf")};
    under.Call("SelectPDFDestination", "job-3");
    loop.RunFor(100ms);
    EXPECT_EQ(under.app->TargetPrintFile(), "/tmp/none-such-dir-for-mv/report.pdf");
    // Not even the sheet number or the language may be sent; those calls belong to PrintPDF, which
    // shares the dialog with this operation.
    EXPECT_EQ(under.producer->calls.size(), 0u);
    EXPECT_TRUE(under.page.Messages().empty());
}

}  // namespace
}  // namespace mv::test
