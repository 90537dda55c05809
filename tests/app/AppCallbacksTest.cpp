// The application object's handlers of the job-list workers' and the job loader's reports.

#include "tests/app/AppTestSupport.h"

#include "tasks/JobData.h"
#include "tasks/JobsMessages.h"
#include "tasks/Worker.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mv::test {
namespace {

using tasks::TaskMessage;

// Feeds worker and loader reports straight into the application object and compares what the
// recording page received. Reports of the job-list workers go through OnJobsMessage together with
// the task control, loaded jobs through OnJobLoaded. The page keeps its entries in the order they
// were posted, so a test clears it after the set-up calls and then reads only what its own report
// caused. Tests that depend on a host first send ReloadRemoteHosts, because LoadJob names its host
// by an index and the message boxes show the host's name.
class AppCallbacksTest : public ::testing::Test {
protected:
    // Declared first because members are built in declaration order and both the application
    // object and the task take the loop; it is also destroyed after them.
    tasks::MainLoop loop;
    AppFolderFixture folders;
    AppUnderTest under{loop, folders};
    std::shared_ptr<tasks::TaskControl> task = tasks::CreateTask(loop, std::make_unique<tasks::Worker>());
};

// One row of the table: the report that goes in and the single page entry that must come out.
struct JobsReportCase {
    const char* what;
    TaskMessage message;
    PageEntry expected;  // kind "" : nothing posted
};

// Most payloads must arrive unchanged, which is why rows and counts serve as both input and
// expected value. The exceptions are the point of the remaining rows: "already" is removed from a
// job row, and "jobs" of a daily report is emptied to [] while its "data" stays.
TEST_F(AppCallbacksTest, EveryJobListReportIsPostedInItsShape) {
    const Json rows = Json::parse(R"([{"id": "job-1", "value": {"name": "A"}}])");
    const Json counts = Json::parse(R"({"ip": "127.0.0.2", "total": 12})");
    // The expected values of "preparing" and "up" are JSON text, not objects, so the member order
    // (ip, then index) and the missing blanks belong to the checked shape. The "down" row stands
    // before the "up" row: one application object serves the whole table, and a host that goes
    // down after it was up can add a message box to the commit.
    const std::vector<JobsReportCase> cases{
        {"error", TaskMessage::Text(JOBS_MSG_ERROR, "Error deleting job"), {"message", "", "Error deleting job"}},
        {"jobs", TaskMessage::Json(JOBS_MSG_JOBS, rows), {"commit", "LoadJobs", rows}},
        {"jobs without the worker's own mark",
         TaskMessage::Json(JOBS_MSG_JOBS, Json::parse(R"([{"_id": "job-1", "s": 80, "threadId": 1, "already": 1}])")),
         {"commit", "LoadJobs", Json::parse(R"([{"_id": "job-1", "s": 80, "threadId": 1}])")}},
        {"count", TaskMessage::Json(JOBS_MSG_COUNT, counts), {"commit", "SetJobsCount", counts}},
        {"down", TaskMessage::Text(JOBS_MSG_HOST_DOWN, "127.0.0.2"), {"commit", "SetHostDown", "127.0.0.2"}},
        {"preparing",
         TaskMessage::Json(JOBS_MSG_HOST_PREPARING, Json{{"ip", "127.0.0.2"}, {"index", 1}}),
         {"commit", "SetHostPreparing", R"({"ip":"127.0.0.2","index":1})"}},
        {"up",
         TaskMessage::Json(JOBS_MSG_HOST_UP, Json{{"ip", "127.0.0.2"}, {"index", 1}}),
         {"commit", "SetHostUp", R"({"ip":"127.0.0.2","index":1})"}},
        {"deleted, with the host",
         TaskMessage::Json(JOBS_MSG_DELETED, Json{{"ip", "127.0.0.3"}, {"index", 1}, {"ids", Json::array({"job-1"})}}),
         {"commit", "DeleteJobs", Json{{"ip", "127.0.0.3"}, {"index", 1}, {"ids", Json::array({"job-1"})}}}},
        {"daily", TaskMessage::Json(JOBS_MSG_DAILY_REPORT, counts), {"commit", "SetDailyReportData", counts}},
        {"daily without the rows per job",
         TaskMessage::Json(JOBS_MSG_DAILY_REPORT, Json::parse(R"({"ip": "127.0.0.2", "data": [{"key": "2026-12-01",
             "value": {"total_green": 2}}], "jobs": [{"id": "job-1", "key": "2026-12-01", "value": {"total_green": 1}}]})")),
         {"commit", "SetDailyReportData",
          Json::parse(
              R"({"ip": "127.0.0.2", "data": [{"key": "2026-12-01", "value": {"total_green": 2}}], "jobs": []})")}},
        {"sheets", TaskMessage::Json(JOBS_MSG_SHEETS, rows), {"commit", "SetJobSheets", rows}},
        {"other", TaskMessage::Text(99, "ignored"), {"", "", nullptr}},
        {"status", TaskMessage::Json(1725, Json{{"status", "x"}, {"error", false}}), {"", "", nullptr}},
    };
    for (const auto& c : cases) {
        // Only the page's log starts afresh for each row; what the application object remembers of
        // earlier rows stays.
        under.page.Clear();
        under.app->OnJobsMessage(*task, c.message);
        // A row without a kind ends here, since there is no entry 0 to compare.
        if (c.expected.kind.empty()) {
            EXPECT_TRUE(under.page.entries.empty()) << c.what;
            continue;
        }
        // Stops the test on a wrong count, so that entries[0] is not read from an empty list.
        ASSERT_EQ(under.page.entries.size(), 1u) << c.what;
        EXPECT_EQ(under.page.entries[0].kind, c.expected.kind) << c.what;
        EXPECT_EQ(under.page.entries[0].name, c.expected.name) << c.what;
        EXPECT_EQ(under.page.entries[0].value, c.expected.value) << c.what;
    }
}

// Builds the record through TJobData, so it has the members a real ToJson gives. The database name
// is derived from the id: "job-4" gives "jobdb-job-4", the name later expected from JobDBName.
Json JobRecord(const std::string& id) {
    TJobData data;
    data.index = {{"_id", id}, {"db_name", "jobdb-" + id}};
    return data.ToJson();
}

// The second and third arguments decide the outcome: an error text becomes an "error" event, while
// a part name is appended to the commit, so "sheet" gives LoadJobData_sheet.
TEST_F(AppCallbacksTest, LoaderErrorsAndSheetUpdatesGoToThePageAsTheyCome) {
    under.app->OnJobLoaded(Json::object(), "Report is not available for selected job", "");
    const Json sheet = {{"_id", "job-1:scoring_3"}, {"score", 91}};
    under.app->OnJobLoaded(sheet, "", "sheet");
    ASSERT_EQ(under.page.entries.size(), 2u);
    EXPECT_EQ(under.page.entries[0].kind, "event");
    EXPECT_EQ(under.page.entries[0].name, "error");
    EXPECT_EQ(under.page.entries[0].value, "Report is not available for selected job");
    EXPECT_EQ(under.page.entries[1].kind, "commit");
    EXPECT_EQ(under.page.entries[1].name, "LoadJobData_sheet");
    EXPECT_EQ(under.page.entries[1].value, sheet);
    // Neither an error nor a partial update makes a job the current one.
    EXPECT_EQ(under.app->Config().currentjob_name, "");
}

TEST_F(AppCallbacksTest, ANewlyOpenedJobIsRememberedInTheConfiguration) {
    under.Call("ReloadRemoteHosts", R"({"remote_hosts": [{"name": "P", "ip": "127.251.0.7"}]})");
    under.Call("LoadJob", R"({"thread": 0, "name": "job-4", "sheetAndSide": "1Front"})");
    under.page.Clear();

    under.app->OnJobLoaded(JobRecord("job-4"), "", "");
    // The job is committed before the configuration that now names it.
    EXPECT_EQ(under.page.CommitNames(), (std::vector<std::string>{"LoadCurrentJob", "LoadConfig"}));
    EXPECT_EQ(under.page.entries[0].value, JobRecord("job-4")) << "isReload stays false";
    EXPECT_EQ(folders.StoredConfig()["currentjob_name"], "job-4");
    EXPECT_EQ(folders.StoredConfig()["currentjob_host"], "127.251.0.7");
    EXPECT_EQ(under.app->CurrentJobLoader()->JobDBName(), "jobdb-job-4");

    // The same job again (a live update): committed, not saved.
    under.page.Clear();
    under.app->OnJobLoaded(JobRecord("job-4"), "", "");
    EXPECT_EQ(under.page.CommitNames(), (std::vector<std::string>{"LoadCurrentJob"}));
}

// LoadJob only notes "initial"; it takes effect when the loader's report arrives, where it turns
// isReload to true.
TEST_F(AppCallbacksTest, AJobAskedForWithInitialIsCommittedAsAReload) {
    under.Call("ReloadRemoteHosts", R"({"remote_hosts": [{"name": "P", "ip": "127.251.0.8"}]})");
    under.Call("LoadJob", R"({"thread": 0, "name": "job-5", "initial": true})");
    under.app->OnJobLoaded(JobRecord("job-5"), "", "");
    const auto committed = under.page.Of("commit", "LoadCurrentJob");
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0].value["isReload"], true);
    // Comparing the whole record shows that isReload is the only member that differs.
    Json expected = JobRecord("job-5");
    expected["isReload"] = true;
    EXPECT_EQ(committed[0].value, expected);
}

// An outage is told once in a message box, in the page's language with the host's name; a host
// down from the start of a host list has its card only.
TEST_F(AppCallbacksTest, AHostThatStopsAnsweringIsToldOncePerOutage) {
    folders.WriteLanguage("de", R"({"host_lost": "{host} antwortet nicht mehr."})");
    under.Call("SetLanguage", "de");
    under.Call("ReloadRemoteHosts", R"({"remote_hosts": [{"name": "Press A", "ip": "127.251.0.9"}]})");
    const TaskMessage up = TaskMessage::Json(JOBS_MSG_HOST_UP, Json{{"ip", "127.251.0.9"}, {"index", 0}});
    const TaskMessage down = TaskMessage::Text(JOBS_MSG_HOST_DOWN, "127.251.0.9");
    struct Case {
        const char* what;
        // Pointers, so that the reports equal to &down can be counted by identity below.
        std::vector<const TaskMessage*> reports;
        std::size_t boxes;
    };
    // A box needs a change from up to down. In {up, down, down} the first down opens it and the
    // second finds the host already down, which makes 1; three up-down pairs make 3.
    const std::vector<Case> cases{
        {"down from the start, then up", {&down, &up}, 0},
        {"one outage", {&up, &down, &down}, 1},
        {"down from the start, up, down", {&down, &up, &down}, 1},
        {"a network that flaps", {&up, &down, &up, &down, &up, &down}, 3},
    };
    for (const auto& c : cases) {
        // Loading the list again makes the row's first report the first one about this host,
        // whatever state the previous row left.
        under.Call("ReloadRemoteHosts", R"({"remote_hosts": [{"name": "Press A", "ip": "127.251.0.9"}]})");
        under.page.Clear();
        for (const TaskMessage* report : c.reports) under.app->OnJobsMessage(*task, *report);
        // The card is updated by each down report, also by those without a box: "one outage"
        // expects two commits but one box.
        EXPECT_EQ(under.page.Of("commit", "SetHostDown").size(),
                  static_cast<std::size_t>(std::count(c.reports.begin(), c.reports.end(), &down)))
            << c.what;
        const auto boxes = under.page.Messages();
        ASSERT_EQ(boxes.size(), c.boxes) << c.what;
        for (const auto& box : boxes) EXPECT_EQ(box, "Press A (127.251.0.9) antwortet nicht mehr.") << c.what;
    }
}

// A press that answers but whose job list cannot be read is told what is wrong with it, also
// when it was served before: it has not stopped answering.
TEST_F(AppCallbacksTest, AHostThatCannotBeServedIsToldWhyNotAsOneThatNoLongerAnswers) {
    under.Call("ReloadRemoteHosts", R"({"remote_hosts": [{"name": "Press A", "ip": "127.251.0.9"}]})");
    const std::string reason =
        "Error initializing databases: the report design document _design/report of morvena-jobs: it has no view "
        "\"joblist\" with a map function";
    const TaskMessage up = TaskMessage::Json(JOBS_MSG_HOST_UP, Json{{"ip", "127.251.0.9"}, {"index", 0}});
    const TaskMessage down = TaskMessage::Text(JOBS_MSG_HOST_DOWN, "127.251.0.9");
    // Unlike the down report, which is a bare address, this one also carries the reason that the
    // box must quote.
    const TaskMessage unusable =
        TaskMessage::Json(JOBS_MSG_HOST_UNUSABLE, Json{{"ip", "127.251.0.9"}, {"index", 0}, {"reason", reason}});
    const std::string told =
        "The press workstation Press A (127.251.0.9) answers, but its job list cannot be read: " + reason +
        ". It is tried again until it can be read; its card in the job list shows its "
        "state.";
    const std::string lost =
        "The press workstation Press A (127.251.0.9) no longer answers. It is tried again until "
        "it answers; its card in the job list shows its state.";
    // Holds the full texts instead of a number, because the order and the choice between the two
    // messages matter.
    const struct {
        const char* what;
        std::vector<const TaskMessage*> reports;
        std::vector<std::string> boxes;
    } cases[] = {
        {"from the start", {&unusable}, {told}},
        {"after it was served", {&up, &unusable}, {told}},
        {"served again, then gone", {&unusable, &up, &down}, {told, lost}},
    };
    for (const auto& c : cases) {
        under.Call("ReloadRemoteHosts", R"({"remote_hosts": [{"name": "Press A", "ip": "127.251.0.9"}]})");
        under.page.Clear();
        for (const TaskMessage* report : c.reports) under.app->OnJobsMessage(*task, *report);
        EXPECT_EQ(under.page.Messages(), c.boxes) << c.what;
        // Both kinds of report mark the card as down: the last row has one of each and so expects
        // 1 + 1 = 2 commits.
        EXPECT_EQ(under.page.Of("commit", "SetHostDown").size(),
                  static_cast<std::size_t>(std::count(c.reports.begin(), c.reports.end(), &unusable) +
                                           std::count(c.reports.begin(), c.reports.end(), &down)))
            << c.what << ": its card shows it as not served";
    }
}

}  // namespace
}  // namespace mv::test
