// The job-list workers against a real CouchDB-compatible server on port 5984: start-up, the
// whole list in pages, the changes feed, deletion, sheets and daily results.

#include "tasks/DesignDocuments.h"
#include "tasks/JobsMessages.h"
#include "tests/support/ScriptedServer.h"
#include "tests/tasks/JobsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>

using namespace std::chrono_literals;
using namespace mv;
using namespace mv::test;

namespace {

// When this index database stands beside kJobs, the worker serves this one, as
// WithBothIndexDatabasesTheReportOneIsServed shows; the other tests fill only kJobs.
constexpr const char* kJobsReport = "morvena-jobs-report";

// One CouchPeer serves the whole suite, and its databases are cleared before a test begins. A test
// usually fills a job index through the peer, lets a JobsRecorder run workers on it, and then
// checks the recorded events by their position. Because the tests share one server and clear it
// completely, two of them must not run against it at the same time.
class JobsManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer_ = new CouchPeer(CouchPeer::AtPort5984()); }
    // Peer() and Ip() dereference peer_ without a check, so they may be used only between
    // SetUpTestSuite and this call.
    static void TearDownTestSuite() {
        delete peer_;
        peer_ = nullptr;
    }
    // Clearing before a test rather than after it means that whatever an aborted test left behind
    // cannot reach the next one.
    void SetUp() override { peer_->DeleteAllDatabases(); }

    static const CouchPeer& Peer() { return *peer_; }
    static std::string Ip() { return peer_->Host(); }

    /// Runs one worker on the peer until its first whole list has arrived; answers the recorder.
    static std::unique_ptr<JobsRecorder> LoadedRecorder(int expectedJobs) {
        auto recorder = std::make_unique<JobsRecorder>(std::vector<std::string>{Ip()});
        recorder->RunUntil([&] {
            auto counts = recorder->EventsWithId(JOBS_MSG_COUNT);
            // The count in these events is a running sum: with 251 jobs the first event says 250
            // and the second 251, so only the last one is compared. The default of -1 keeps an
            // event without a count from passing for an empty list, where 0 is expected.
            return !counts.empty() && (counts.back().Value().value("count", -1) >= expectedJobs ||
                                       recorder->EventsWithId(JOBS_MSG_ERROR).size() > 0);
        });
        // The pages follow their count events; one more pass lets the last page arrive.
        recorder->RunUntil(
            [&] {
                // Each page has one count event, so equal numbers mean that no page is
                // outstanding. The result of this wait is not checked: after 5 s the recorder is
                // returned as it is, and the caller's asserts on the pages decide.
                return recorder->EventsWithId(JOBS_MSG_JOBS).size() == recorder->EventsWithId(JOBS_MSG_COUNT).size();
            },
            5s);
        return recorder;
    }

private:
    static CouchPeer* peer_;
};

CouchPeer* JobsManagerTest::peer_ = nullptr;

// Picks an address in the loopback range, so the attempt to connect stays on this machine. Two
// random parts between 2 and 250 make it unlikely that a server of another test or of a parallel
// run listens there.
std::string AddressWhereNothingListens() {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> part(2, 250);
    return "127.251." + std::to_string(part(random)) + "." + std::to_string(part(random));
}

// Keeps the order of the rows, so comparing the result with a vector checks the sorting as well as
// the ids. A row without "_id" throws and thereby fails the test.
std::vector<std::string> Ids(const Json& rows) {
    std::vector<std::string> ids;
    for (const auto& row : rows) {
        ids.push_back(row.at("_id").get<std::string>());
    }
    return ids;
}

}  // namespace

TEST_F(JobsManagerTest, HostWhereNothingListensGivesOnlyTheHostDownEvent) {
    const std::string ip = AddressWhereNothingListens();
    JobsRecorder recorder({ip});
    recorder.WaitForEvent(JOBS_MSG_HOST_DOWN);
    // The extra 1.5 s give a repeated or additional event time to turn up. Exactly one event also
    // shows that a host which cannot be reached is not announced as preparing first.
    recorder.Loop().RunFor(1500ms);
    ASSERT_EQ(recorder.Events().size(), 1u);
    EXPECT_EQ(recorder.Events()[0].text, ip);
}

// A press that answers without a job index is told once and treated as down: it is tried again
// after the growing pause and listed once its job index is there.
TEST_F(JobsManagerTest, ServerWithoutJobIndexIsToldOnceAndTriedAgainUntilItHasOne) {
    // The short pauses let several attempts at setting up the press fit into the test.
    JobsRecorder recorder({Ip()}, true, TJobsRetry{{50ms, 200ms}, {300ms, 600ms}});
    const std::size_t down = recorder.WaitForEvent(JOBS_MSG_HOST_UNUSABLE);
    // WaitForEvent answers the position of the event in Events(). Position 1 means that exactly
    // one event came before it, the preparing one checked next; the assert comes first because the
    // following lines rely on these two positions.
    ASSERT_EQ(down, 1u);
    EXPECT_EQ(recorder.Events()[0].id, JOBS_MSG_HOST_PREPARING);
    EXPECT_EQ(recorder.Events()[0].Value(), (Json{{"ip", Ip()}, {"index", 0}}));
    EXPECT_EQ(recorder.Events()[1].Value(),
              (Json{{"ip", Ip()},
                    {"index", 0},
                    {"reason", "Error initializing databases: Morvena applications not properly setup for " + Ip()}}));
    // Tried again, and still without a job index: not told again.
    recorder.WaitForEvent(JOBS_MSG_HOST_PREPARING, down + 1);

    // The index is created while the worker is between attempts or in the middle of one. The same
    // worker has to find it by itself, as the recorder is not started again.
    FillJobIndex(Peer(), kJobs, 2);
    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, down);
    EXPECT_EQ(recorder.Events()[up].Value(), (Json{{"ip", Ip()}, {"index", 0}}));
    recorder.WaitForEvent(JOBS_MSG_JOBS, up);
    // At least two attempts have failed by now, yet the failure was reported only the first time.
    EXPECT_EQ(recorder.EventsWithId(JOBS_MSG_HOST_UNUSABLE).size(), 1u);
    EXPECT_TRUE(recorder.EventsWithId(JOBS_MSG_ERROR).empty());
    EXPECT_TRUE(recorder.EventsWithId(JOBS_MSG_HOST_DOWN).empty()) << "the host answers";
}

// Another program of the suite may leave a report design document that the job list cannot be
// read from: the press is told with the document and what is wrong with it, not as one that
// does not answer, and is listed once the document is mended.
TEST_F(JobsManagerTest, APressWhoseReportDesignIsBrokenIsToldWhatIsWrongWithIt) {
    // The versions matter: a stored design of version "5" or later is kept by the worker, as
    // ReportDesignIsInstalledOrUpgradedByVersion shows. With a lower version the worker would
    // replace the broken document and the error would not appear. The last case nests 600 arrays,
    // above the limit of 512 levels that applies to replies.
    const struct {
        const char* name;
        Json design;
        std::string reason;
    } cases[] = {
        {"no joblist view", Json::parse(R"({"version": "5", "views": {"latest_update": {"map": "function(doc) {}"}}})"),
         "it has no view \"joblist\" with a map function"},
        {"views that are no object", Json::parse(R"({"version": "9", "views": "joblist"})"),
         "it has no views (\"views\" is no object)"},
        {"nested deeper than a reply may be",
         Json::parse(R"({"version": "5", "notes": )" + std::string(600, '[') + std::string(600, ']') + "}"),
         "Unknown data error: JSON text nested deeper than 512 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer().DeleteAllDatabases();
        FillJobIndex(Peer(), kJobs, 2);
        // The revision serves twice: it proves below that the worker did not write to the
        // document, and CouchDB demands the current revision for the deletion that follows.
        const std::string rev = PutJson(Peer(), "/morvena-jobs/_design/report", c.design).at("rev");
        JobsRecorder recorder({Ip()}, true, TJobsRetry{{50ms, 200ms}, {300ms, 600ms}});
        const std::size_t unusable = recorder.WaitForEvent(JOBS_MSG_HOST_UNUSABLE);
        EXPECT_EQ(
            recorder.Events()[unusable].Value().at("reason"),
            "Error initializing databases: the report design document _design/report of morvena-jobs: " + c.reason);
        EXPECT_TRUE(recorder.EventsWithId(JOBS_MSG_HOST_DOWN).empty());
        EXPECT_EQ(GetJson(Peer(), "/morvena-jobs/_design/report").at("_rev"), rev) << "left as it is";

        // Removing the document is enough to mend the press, because the worker installs its own
        // report design where none is stored. Its next attempt then succeeds without a restart.
        EXPECT_EQ(Peer().Send("DELETE", "/morvena-jobs/_design/report?rev=" + rev).status, 200);
        recorder.WaitForEvent(JOBS_MSG_HOST_UP, unusable);
        ASSERT_TRUE(recorder.RunUntil([&] { return recorder.EventsWithId(JOBS_MSG_JOBS).size() > 0; }));
        EXPECT_EQ(recorder.EventsWithId(JOBS_MSG_HOST_UNUSABLE).size(), 1u) << "told once";
    }
}

// The two databases hold different numbers of jobs, 3 and 2, so the size of the list alone tells
// which one was read.
TEST_F(JobsManagerTest, WithBothIndexDatabasesTheReportOneIsServed) {
    FillJobIndex(Peer(), kJobs, 3);
    FillJobIndex(Peer(), kJobsReport, 2);
    auto recorder = LoadedRecorder(2);
    const auto pages = recorder->EventsWithId(JOBS_MSG_JOBS);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(Ids(pages[0].Value()), (std::vector<std::string>{JobId(2), JobId(1)}));
    EXPECT_EQ(Peer().Send("GET", std::string("/") + kJobsReport + "/_design/report").status, 200);
    // The design document is installed only in the database that is served; the other one is left
    // untouched.
    EXPECT_EQ(Peer().Send("GET", std::string("/") + kJobs + "/_design/report").status, 404);
}

TEST_F(JobsManagerTest, ReportDesignIsInstalledOrUpgradedByVersion) {
    struct Case {
        const char* name;
        std::optional<Json> storedVersion;  // nullopt: no stored document; null Json: no "version"
        bool replaced;
    } cases[] = {
        {"not stored", std::nullopt, true},  {"same version", Json("5"), false},
        {"newer version", Json("6"), false}, {"older version", Json("4"), true},
        {"without version", Json(), true},   {"version not a number", Json("x"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Peer().DeleteAllDatabases();
        FillJobIndex(Peer(), kJobs, 1);
        std::string storedRev;
        // Without a stored version no document is written and storedRev stays empty, which later
        // skips the check of the revision number.
        if (c.storedVersion) {
            // The shipped views, so that the list loads whether or not it is replaced.
            Json stored = ReadDesignDocument(kDesignReport);
            // CouchDB refuses a new document that already carries a revision. The version is taken
            // out as well, so that the case without a version stores a document that really lacks
            // the field.
            stored.erase("_rev");
            stored.erase("version");
            // The shipped design has no such field, so it survives only if the stored document is
            // kept and is gone once the worker has replaced it.
            stored["marker"] = "stored";
            if (!c.storedVersion->is_null()) {
                stored["version"] = *c.storedVersion;
            }
            storedRev = PutJson(Peer(), "/morvena-jobs/_design/report", stored).at("rev").get<std::string>();
        }
        auto recorder = LoadedRecorder(1);
        ASSERT_EQ(recorder->EventsWithId(JOBS_MSG_ERROR).size(), 0u);
        const Json after = GetJson(Peer(), "/morvena-jobs/_design/report");
        if (c.replaced) {
            EXPECT_EQ(after.value("version", ""), "5");
            EXPECT_FALSE(after.contains("marker"));
            EXPECT_TRUE(after.at("views").contains("joblist"));
            if (!storedRev.empty()) {
                // A CouchDB revision starts with the number of times the document was written. The
                // stored one is "1-", so "2-" means that it was updated in place, and exactly
                // once.
                EXPECT_EQ(after.at("_rev").get<std::string>().substr(0, 2), "2-");
            }
        } else {
            EXPECT_EQ(after.at("_rev").get<std::string>(), storedRev);
            EXPECT_EQ(after.value("marker", ""), "stored");
        }
    }
}

TEST_F(JobsManagerTest, WholeListArrivesInPagesOf250WithoutGapsOrRepeats) {
    // An empty index still gives one page, with no rows, so that a listener learns that the list
    // is complete. Exactly 250 jobs give a single page without an empty one behind it, while 251
    // need a second page for the last job.
    struct Case {
        int jobs;
        std::vector<std::size_t> pageSizes;
    } cases[] = {{0, {0}}, {1, {1}}, {250, {250}}, {251, {250, 1}}, {501, {250, 250, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jobs);
        Peer().DeleteAllDatabases();
        FillJobIndex(Peer(), kJobs, c.jobs);
        auto recorder = LoadedRecorder(c.jobs);
        const auto pages = recorder->EventsWithId(JOBS_MSG_JOBS);
        const auto counts = recorder->EventsWithId(JOBS_MSG_COUNT);
        ASSERT_EQ(pages.size(), c.pageSizes.size());
        ASSERT_EQ(counts.size(), c.pageSizes.size());

        std::vector<std::string> ids;
        std::size_t sent = 0;
        for (std::size_t p = 0; p < pages.size(); ++p) {
            const Json page = pages[p].Value();
            EXPECT_EQ(page.size(), c.pageSizes[p]);
            // The count event of a page includes the rows of that page: for 501 jobs the events
            // say 250, 500 and 501. Total and "lastjob", the timestamp of the newest job, are the
            // same on all pages.
            sent += page.size();
            const Json expectedCount{
                {"ip", Ip()}, {"count", sent}, {"total", c.jobs}, {"lastjob", c.jobs > 0 ? JobTimestamp(c.jobs) : ""}};
            EXPECT_EQ(counts[p].Value(), expectedCount);
            for (const auto& row : page) {
                EXPECT_EQ(row.at("threadId"), 0);
                EXPECT_EQ(row.at("already"), 0);
                ids.push_back(row.at("_id").get<std::string>());
            }
        }
        // Newest first, every job once.
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(c.jobs));
        // With 251 jobs, ids[0] is job 251 and ids[250], the only row of the second page, is job
        // 1. A job repeated or left out where two pages meet would shift the ids behind it and
        // fail here.
        for (int k = 0; k < c.jobs; ++k) {
            EXPECT_EQ(ids[static_cast<std::size_t>(k)], JobId(c.jobs - k));
        }
    }
}

TEST_F(JobsManagerTest, LaterWholeListsKeepTheStartUpCountAndEndAtThePageWithoutContinuation) {
    FillJobIndex(Peer(), kJobs, 251);
    auto recorder = LoadedRecorder(251);
    // The document is read first because CouchDB needs its current revision; saving it again with
    // "_deleted" set then deletes it.
    Json gone = GetJson(Peer(), "/morvena-jobs/" + JobId(100));
    gone["_deleted"] = true;
    BulkSave(Peer(), kJobs, {gone});
    // Waiting for the deletion makes sure that the next whole list is read from 250 jobs and not
    // from 251.
    const std::size_t deleted = recorder->WaitForEvent(JOBS_MSG_DELETED);

    recorder->Manager().GetAllJobs(0);
    const std::size_t page = recorder->WaitForEvent(JOBS_MSG_JOBS, deleted);
    // Commands are served in turn: once a later one is answered, the whole list has ended.
    recorder->Manager().GetJobSheets(JobId(1), 0);
    const std::size_t sheets = recorder->WaitForEvent(JOBS_MSG_SHEETS, page);
    EXPECT_EQ(sheets, page + 1) << "nothing after the page without continuation";
    // The count event stands directly before its page. It keeps the total of 251 from start-up
    // although only 250 jobs are left, so the end of the list cannot be recognised by count
    // reaching total; what ends it is a page without continuation.
    EXPECT_EQ(recorder->Events()[page - 1].Value(),
              (Json{{"ip", Ip()}, {"count", 250}, {"total", 251}, {"lastjob", JobTimestamp(251)}}));
    EXPECT_EQ(recorder->Events()[page].Value().size(), 250u);
}

TEST_F(JobsManagerTest, JobRowsCarryTheJoblistValuesWithTheirDefaults) {
    CreateJobIndex(Peer(), kJobs);
    // Job 2 has the optional fields filled and job 1 has almost none of them, so one list shows
    // both the values and what stands in for missing ones. The two dates lie 30 seconds apart,
    // which is the 30000 milliseconds in the expected row.
    Json full = JobIndexDocument(2);
    full["last_measurement_date"] = "2026-01-01T10:00:30Z";
    full["production_started_at"] = "2026-01-01T10:00:00Z";
    full["sheets"] = Json::array({Json::object(), Json::object(), Json::object()});
    full["_attachments"] = {{"front_thumb.png", {{"content_type", "image/png"}, {"data", "iVBORw0KGgo="}}}};
    const Json bare{
        {"_id", JobId(1)}, {"db_name", JobDbName(1)}, {"timestamp", JobTimestamp(1)}, {"sheets", Json::array()}};
    const Json notAJob{{"_id", "no-db-name"}, {"timestamp", JobTimestamp(3)}};
    // Saved with the older job first, while the list is expected with the newer one first: the
    // order comes from the view and not from the order of writing.
    BulkSave(Peer(), kJobs, {bare, full, notAJob});

    auto recorder = LoadedRecorder(2);
    const auto pages = recorder->EventsWithId(JOBS_MSG_JOBS);
    ASSERT_EQ(pages.size(), 1u);
    const Json expected = Json::array({
        Json{{"d", JobDbName(2)},
             {"p", "Press 1"},
             {"t", JobTimestamp(2)},
             {"c", "Customer 2"},
             {"s", 52},
             {"w", "green"},
             {"i", "ISO 12647-2"},
             {"a", 1},
             {"l", 3},
             {"x", 2},
             {"r", 30000},
             {"_id", JobId(2)},
             {"threadId", 0},
             {"already", 0}},
        Json{{"d", JobDbName(1)},
             {"p", ""},
             {"t", JobTimestamp(1)},
             {"c", ""},
             {"s", 0},
             {"w", ""},
             {"i", ""},
             {"a", 0},
             {"l", 1},
             {"x", 0},
             {"r", 0},
             {"_id", JobId(1)},
             {"threadId", 0},
             {"already", 0}},
    });
    // Whole rows are compared, so an additional key fails the test just as a missing or wrong one
    // does.
    EXPECT_EQ(pages[0].Value(), expected);
    // The document without "db_name" is counted by "timestamp" but has no row.
    EXPECT_EQ(recorder->EventsWithId(JOBS_MSG_COUNT).back().Value().at("total"), 3);
}

TEST_F(JobsManagerTest, ChangesFeedReportsDeletedThenNewAndChangedRowsThenTheDocumentCount) {
    FillJobIndex(Peer(), kJobs, 5);
    // With false as the second argument the whole list is not requested at start-up; the test asks
    // for it itself with GetAllJobs.
    JobsRecorder recorder({Ip()}, false);
    recorder.WaitForEvent(JOBS_MSG_HOST_UP);
    // Before the first whole list no change is read.
    BulkSave(Peer(), kJobs, {JobIndexDocument(6)});
    recorder.Loop().RunFor(2500ms);
    ASSERT_EQ(recorder.Events().size(), 2u) << "preparing and up only";

    recorder.Manager().GetAllJobs(0);
    recorder.WaitForEvent(JOBS_MSG_JOBS);
    // The number of events so far is the position of the next one, so the three events of the
    // change are found at before, before + 1 and before + 2.
    const std::size_t before = recorder.Events().size();

    Json changed = GetJson(Peer(), "/morvena-jobs/" + JobId(4));
    changed["customer"] = "Changed";
    Json gone = GetJson(Peer(), "/morvena-jobs/" + JobId(2));
    gone["_deleted"] = true;
    // A new, a changed and a deleted job go out in one request, so that a single read of the
    // changes feed can deliver them together as one group of three events.
    BulkSave(Peer(), kJobs, {JobIndexDocument(7), changed, gone});

    recorder.WaitForEvent(JOBS_MSG_COUNT, before);
    ASSERT_EQ(recorder.Events().size(), before + 3);
    const auto& deleted = recorder.Events()[before];
    const auto& rows = recorder.Events()[before + 1];
    const auto& count = recorder.Events()[before + 2];
    EXPECT_EQ(deleted.id, JOBS_MSG_DELETED);
    EXPECT_EQ(deleted.Value(), (Json{{"ip", Ip()}, {"index", 0}, {"ids", Json::array({JobId(2)})}}));
    ASSERT_EQ(rows.id, JOBS_MSG_JOBS);
    // Rows are looked up by id because their order within a batch of changes is not part of what
    // is tested.
    std::map<std::string, Json> byId;
    for (const auto& row : rows.Value()) {
        byId[row.at("_id").get<std::string>()] = row;
    }
    ASSERT_EQ(byId.size(), 2u);
    // The "already" mark separates a job that is new to the list, 0, from a row that replaces one
    // delivered earlier, 1.
    EXPECT_EQ(byId[JobId(7)].at("already"), 0);
    EXPECT_EQ(byId[JobId(4)].at("already"), 1);
    EXPECT_EQ(byId[JobId(4)].at("c"), "Changed");
    // Jobs 1, 3..7 and the two design documents.
    EXPECT_EQ(count.Value(), (Json{{"ip", Ip()}, {"count", 8}}));
}

// The list is newest first, 4 3 2 1, so job 1 stands behind job 3 and moves up a place when job 3
// is deleted. A later change of job 1 must still be recognised as belonging to a listed job.
TEST_F(JobsManagerTest, ChangeOfAJobBehindADeletedOneReplacesThatJobsRow) {
    FillJobIndex(Peer(), kJobs, 4);
    auto recorder = LoadedRecorder(4);

    Json gone = GetJson(Peer(), "/morvena-jobs/" + JobId(3));
    gone["_deleted"] = true;
    BulkSave(Peer(), kJobs, {gone});
    // The second change is made only after the deletion has been reported, so the two cannot fall
    // into the same read of the feed.
    std::size_t at = recorder->WaitForEvent(JOBS_MSG_DELETED);

    Json changed = GetJson(Peer(), "/morvena-jobs/" + JobId(1));
    changed["customer"] = "Later";
    BulkSave(Peer(), kJobs, {changed});
    at = recorder->WaitForEvent(JOBS_MSG_JOBS, at);
    const Json rows = recorder->Events()[at].Value();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("_id"), JobId(1));
    EXPECT_EQ(rows[0].at("already"), 1);
}

// Two presses hold jobs of the same ids: a deletion goes to the press it names, and its report
// names that press.
TEST_F(JobsManagerTest, DeletionGoesToTheNamedHostOnlyAndSkipsJobsWithoutIndexDocument) {
    auto second = CouchPeer::AtPort5984();
    const std::vector<const CouchPeer*> presses{&Peer(), &second};
    // Each press is the target once. A deletion that went to the first host regardless of the
    // index would pass the first round and fail the second.
    for (int deleting = 0; deleting < 2; ++deleting) {
        SCOPED_TRACE("deleting on press " + std::to_string(deleting));
        for (const CouchPeer* peer : presses) {
            peer->DeleteAllDatabases();
            FillJobIndex(*peer, kJobs, 3);
            for (int i = 1; i <= 3; ++i) {
                // A job consists of its index document and a database of its own, and deleting it
                // has to remove both; the checks at the end of the round look at one of each.
                ASSERT_EQ(peer->Send("PUT", "/" + JobDbName(i)).status, 201);
            }
        }
        JobsRecorder recorder({Ip(), second.Host()});
        recorder.RunUntil([&] { return recorder.EventsWithId(JOBS_MSG_JOBS).size() == 2; });
        // The unknown id stands between two real ones: it must cause no error and must not keep
        // the id behind it from being deleted.
        recorder.Manager().DeleteJobs(Json::array({JobId(1), "job-missing", JobId(3)}).dump(), deleting);

        // The ids are collected over all deletion events of this press, so it does not matter
        // whether the two deletions are reported together or separately.
        ASSERT_TRUE(recorder.RunUntil([&] { return DeletedJobIds(recorder.Events(), deleting).size() == 2; }));
        EXPECT_EQ(DeletedJobIds(recorder.Events(), deleting), (std::set<std::string>{JobId(1), JobId(3)}));
        for (const auto& event : recorder.EventsWithId(JOBS_MSG_DELETED)) {
            EXPECT_EQ(event.Value().at("ip"), presses[static_cast<std::size_t>(deleting)]->Host());
        }
        EXPECT_TRUE(recorder.EventsWithId(JOBS_MSG_ERROR).empty());
        for (int press = 0; press < 2; ++press) {
            const CouchPeer& peer = *presses[static_cast<std::size_t>(press)];
            // On the press that was named the deleted job is gone, on the other one it is still
            // there. Job 2 was not in the request and has to remain on both.
            const int gone = press == deleting ? 404 : 200;
            EXPECT_EQ(peer.Send("GET", "/morvena-jobs/" + JobId(1)).status, gone) << press;
            EXPECT_EQ(peer.Send("GET", "/" + JobDbName(3)).status, gone) << press;
            EXPECT_EQ(peer.Send("GET", "/morvena-jobs/" + JobId(2)).status, 200) << press;
        }
    }
}

TEST_F(JobsManagerTest, SheetsOfAJobAreItsSheetsOrAnEmptyArray) {
    CreateJobIndex(Peer(), kJobs);
    const Json sheets = Json::array({Json{{"number", 1}, {"side", "Front"}}, Json{{"number", 2}, {"side", "Back"}}});
    BulkSave(Peer(), kJobs,
             {Json{{"_id", "with"}, {"sheets", sheets}}, Json{{"_id", "without"}},
              Json{{"_id", "null"}, {"sheets", nullptr}}});
    JobsRecorder recorder({Ip()}, false);
    recorder.WaitForEvent(JOBS_MSG_HOST_UP);

    struct Case {
        const char* id;
        Json expected;
    } cases[] = {{"with", sheets}, {"without", Json::array()}, {"null", Json::array()}};
    // Moves behind each answer as it is read, so that the wait for the next job cannot be
    // satisfied by the sheets of the previous one.
    std::size_t from = 0;
    for (const auto& c : cases) {
        recorder.Manager().GetJobSheets(c.id, 0);
        from = recorder.WaitForEvent(JOBS_MSG_SHEETS, from) + 1;
        EXPECT_EQ(recorder.Events()[from - 1].Value(), c.expected) << c.id;
    }
    recorder.Manager().GetJobSheets("missing", 0);
    const std::size_t error = recorder.WaitForEvent(JOBS_MSG_ERROR);
    // Position 0 from rfind with a start of 0 means that the text begins with this prefix; what
    // follows it is left open.
    EXPECT_EQ(recorder.Events()[error].text.rfind("Error getting job sheets: ", 0), 0u);
    // The worker goes on.
    recorder.Manager().GetJobSheets("with", 0);
    // The answers to the earlier requests lie before the error, so only a new one can end this
    // wait.
    recorder.WaitForEvent(JOBS_MSG_SHEETS, error);
}

TEST_F(JobsManagerTest, DailyResultsCountScoredJobsPerDayAndColour) {
    CreateJobIndex(Peer(), kJobs);
    // A null colour leaves the scoring field out altogether. Job "e" uses this: it falls on a day
    // that is reported but must not be counted, as it has no score.
    auto job = [](const std::string& id, const std::string& timestamp, const char* colour) {
        Json doc{{"_id", id}, {"db_name", "db-" + id}, {"timestamp", timestamp}};
        if (colour) {
            doc["current_scoring_color"] = colour;
        }
        return doc;
    };
    BulkSave(Peer(), kJobs,
             {job("a", "2023-01-30T08:00:00", "green"), job("b", "2023-02-01T08:00:00", "green"),
              job("c", "2023-02-01T09:00:00", "green"), job("d", "2023-02-01T10:00:00", "red"),
              job("e", "2023-02-01T11:00:00", nullptr)});
    JobsRecorder recorder({Ip()}, false);
    recorder.WaitForEvent(JOBS_MSG_HOST_UP);

    // Job "a" of 30 January lies before the requested day and drops out. What is left is one day,
    // 1 February, with two green jobs and one red.
    recorder.Manager().FetchDailyReport("2023-01-31");
    const std::size_t first = recorder.WaitForEvent(JOBS_MSG_DAILY_REPORT);
    const Json report = recorder.Events()[first].Value();
    EXPECT_EQ(report.at("ip"), Ip());
    ASSERT_EQ(report.at("data").size(), 1u);
    EXPECT_EQ(report.at("data")[0].at("key"), "2023-02-01");
    EXPECT_EQ(report.at("data")[0].at("value"), (Json{{"total_green", 2}, {"total_red", 1}}));
    ASSERT_EQ(report.at("jobs").size(), 3u);
    std::set<std::string> ids;
    for (const auto& row : report.at("jobs")) {
        ids.insert(row.at("id").get<std::string>());
        EXPECT_EQ(row.at("key"), "2023-02-01");
        // The value of a row has the colour as its key, so the check takes the first member
        // whatever its name is.
        EXPECT_EQ(row.at("value").begin().value(), 1);
    }
    EXPECT_EQ(ids, (std::set<std::string>{"b", "c", "d"}));

    // Taken after the first request, when the daily-results design is in place. The same revision
    // after the second request shows that the worker does not write the document again.
    const std::string rev = GetJson(Peer(), "/morvena-jobs/_design/daily-results").at("_rev");
    recorder.Manager().FetchDailyReport("");
    recorder.WaitForEvent(JOBS_MSG_DAILY_REPORT, first + 1);
    EXPECT_EQ(GetJson(Peer(), "/morvena-jobs/_design/daily-results").at("_rev"), rev);
}

TEST_F(JobsManagerTest, DailyResultsOfOneHostAreAskedOfItsWorkerOnly) {
    CreateJobIndex(Peer(), kJobs);
    BulkSave(
        Peer(), kJobs,
        {Json{
             {"_id", "a"}, {"db_name", "db-a"}, {"timestamp", "2023-01-30T08:00:00"}, {"current_scoring_color", "red"}},
         Json{{"_id", "b"},
              {"db_name", "db-b"},
              {"timestamp", "2023-02-01T08:00:00"},
              {"current_scoring_color", "green"}}});
    // Both workers set up the same server; with the design documents in place they write nothing.
    Json design = ReadDesignDocument(kDesignReport);
    design.erase("_rev");
    PutJson(Peer(), std::string("/") + kJobs + "/_design/report", design);
    JobsRecorder recorder({Ip(), Ip()}, false);
    recorder.RunUntil([&] { return recorder.EventsWithId(JOBS_MSG_HOST_UP).size() == 2; });
    // Both workers watch the same address, so only the index tells them apart; 1 is the second of
    // them.
    recorder.Manager().FetchDailyReport("2023-02-01", 1);
    recorder.WaitForEvent(JOBS_MSG_DAILY_REPORT);

    // Each worker answers in order, so once both answered a later request for every host,
    // any copy of the first one would have arrived before.
    recorder.Manager().FetchDailyReport("2023-01-30");
    // The first day in a report tells which request it answers: one from 30 January begins with
    // that day, one from 1 February contains only the later day.
    auto reportsFrom = [&](const char* day) {
        int count = 0;
        for (const auto& event : recorder.EventsWithId(JOBS_MSG_DAILY_REPORT)) {
            count += event.Value().at("data").at(0).at("key") == day ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(recorder.RunUntil([&] { return reportsFrom("2023-01-30") == 2; }));
    EXPECT_EQ(reportsFrom("2023-02-01"), 1);
    EXPECT_TRUE(recorder.EventsWithId(JOBS_MSG_ERROR).empty());
}

// Without hosts no index is valid, neither 0 nor 3, and a daily report for all hosts has nobody to
// go to. The calls must return without an event, not even an error.
TEST_F(JobsManagerTest, CommandsForAHostWithoutWorkerAreDropped) {
    JobsRecorder recorder({}, false);
    EXPECT_EQ(recorder.Manager().WorkerCount(), 0u);
    recorder.Manager().GetAllJobs(0);
    recorder.Manager().GetJobSheets("job", 3);
    recorder.Manager().DeleteJobs("[]", 0);
    recorder.Manager().FetchDailyReport("");
    recorder.Manager().FetchDailyReport("", 0);
    recorder.Loop().RunFor(100ms);
    EXPECT_TRUE(recorder.Events().empty());
}

TEST_F(JobsManagerTest, CarriedJobDesignAnswersTheViewsOfAJobDatabase) {
    Json design = ReadDesignDocument(kDesignJob);
    design.erase("_rev");
    ASSERT_EQ(Peer().Send("PUT", "/jobdb").status, 201);
    PutJson(Peer(), "/jobdb/_design/job", design);
    // The expected sums follow from these patches. The Solid and Spot patches of unit 1 give 2.0 +
    // 4.0 = 6.0 for DeltaE and 1.5 + 1.7 = 3.2 for density, with a count of 2 each. Unit 2 has a
    // DeltaE of 0 and gives no row there, but its density forms a group of its own.
    const Json measurement{
        {"type", "processed-measurement"},
        {"Number", 1},
        {"Patches", Json::array({
                        Json{{"PatchType", "Solid"},
                             {"UnitNumber", 1},
                             {"DeltaE", 2.0},
                             {"Density", 1.5},
                             {"LAB", {{"L", 50}, {"a", 1}, {"b", 2}}}},
                        Json{{"PatchType", "Spot"},
                             {"UnitNumber", 1},
                             {"DeltaE", 4.0},
                             {"Density", 1.7},
                             {"LAB", {{"L", 52}, {"a", 3}, {"b", 4}}}},
                        Json{{"PatchType", "Solid"}, {"UnitNumber", 2}, {"DeltaE", 0}, {"Density", 1.0}},
                        Json{{"PatchType", "TVI"}, {"UnitNumber", 1}, {"TVIPosition", 50}, {"TVICalculatedValue", 14}},
                    })}};
    const Json inkTarget{{"type", "inktarget"}, {"color_id", "cyan"}, {"name", "cyan"}, {"density", {{"target", 1.4}}}};
    BulkSave(Peer(), "jobdb", {measurement, inkTarget});

    auto rows = [&](const std::string& view, const std::string& query) {
        return GetJson(Peer(), "/jobdb/_design/job/_view/" + view + query).at("rows");
    };
    auto statistics = [](const Json& row) {
        return std::pair(row.at("value").at("sum").get<double>(), row.at("value").at("count").get<int>());
    };

    const Json deltaE = rows("deltae_avg", "?group=true");
    ASSERT_EQ(deltaE.size(), 1u);
    EXPECT_EQ(deltaE[0].at("key"), Json::array({1, 1}));
    EXPECT_EQ(statistics(deltaE[0]), std::pair(6.0, 2));

    const Json density = rows("density_avg", "?group=true");
    ASSERT_EQ(density.size(), 2u);
    EXPECT_EQ(statistics(density[0]), std::pair(3.2, 2));
    EXPECT_EQ(density[1].at("key"), Json::array({1, 2}));

    const Json lab = rows("print_lab", "?group=true");
    ASSERT_EQ(lab.size(), 1u);
    EXPECT_EQ(lab[0].at("key"), Json::array({1, 1}));
    // The sums of L, a and b over the two patches with LAB values, 50 + 52, 1 + 3 and 2 + 4,
    // followed by the number of patches.
    EXPECT_EQ(lab[0].at("value"), Json::array({102, 4, 6, 2}));

    const Json toneValues = rows("dotgain_avg_report", "?group=true");
    ASSERT_EQ(toneValues.size(), 1u);
    // The tone value view groups by the TVI position as well, here 50, so different positions are
    // not averaged together.
    EXPECT_EQ(toneValues[0].at("key"), Json::array({1, 1, 50}));
    EXPECT_EQ(statistics(toneValues[0]), std::pair(14.0, 1));

    const Json targets = rows("inktargets", "");
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_EQ(targets[0].at("key"), "cyan");
    EXPECT_EQ(targets[0].at("value").at("density").at("target"), 1.4);
}

// A press host whose job index answers its "timestamp" view nested deeper than any reply may be:
// the worker reports the set-up error instead of going down with the program.
TEST_F(JobsManagerTest, AJobIndexViewNestedTooDeeplyGivesTheSetUpError) {
    auto host = ScriptedServer::AtPort5984();
    // Far beyond the limit of 512, and deep enough that a parser descending one call per level
    // could exhaust its stack. The text is put together as a string so that the test itself does
    // not have to build such a value.
    const int depth = 300'000;
    const std::string deepRows = R"({"rows":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    host->SetHandler([&](const ScriptedRequest& request) {
        const std::string path = request.Path();
        if (request.method == "HEAD" || path == "/") return ScriptedReply::Json(200, {{"ok", true}});
        // Must come before the check for "_design", because the path of a view contains that part
        // too and would otherwise be answered with the design document.
        if (path.ends_with("/_view/timestamp")) return ScriptedReply::Text(200, deepRows, "application/json");
        if (path.find("_design") != std::string::npos) return ScriptedReply::Json(200, LaterReportDesign());
        return couch_replies::NotFound();
    });
    JobsRecorder recorder({host->Host()});
    const std::size_t error = recorder.WaitForEvent(JOBS_MSG_HOST_UNUSABLE);
    EXPECT_EQ(recorder.Events()[0].id, JOBS_MSG_HOST_PREPARING);
    EXPECT_EQ(recorder.Events()[error].Value().at("reason"),
              "Error initializing databases: Unknown data error: JSON text nested deeper than 512 levels");
}

TEST_F(JobsManagerTest, HostThatAcceptsButNeverAnswersIsReportedDown) {
    auto silent = ScriptedServer::AtPort5984();
    silent->SetHandler([](const ScriptedRequest&) { return couch_replies::Slow(std::chrono::hours(1)); });
    JobsRecorder recorder({silent->Host()});
    recorder.WaitForEvent(JOBS_MSG_HOST_DOWN);
    // Leaves time for a further event. Since the connection is accepted but the first request gets
    // no answer, not even a preparing event may come.
    recorder.Loop().RunFor(1500ms);
    ASSERT_EQ(recorder.Events().size(), 1u);
    EXPECT_EQ(recorder.Events()[0].text, silent->Host());
}

TEST_F(JobsManagerTest, DeletionWithAValueThatIsNotJsonIsAnErrorAndTheWorkerGoesOn) {
    FillJobIndex(Peer(), kJobs, 1);
    JobsRecorder recorder({Ip()}, false);
    recorder.WaitForEvent(JOBS_MSG_HOST_UP);
    recorder.Manager().DeleteJobs("not json", 0);
    const std::size_t error = recorder.WaitForEvent(JOBS_MSG_ERROR);
    EXPECT_EQ(recorder.Events()[error].text.rfind("Error deleting jobs: ", 0), 0u) << recorder.Events()[error].text;
    // An answer to another command after the error proves that the worker survived the unreadable
    // value.
    recorder.Manager().FetchDailyReport("");
    recorder.WaitForEvent(JOBS_MSG_DAILY_REPORT, error);
}

TEST_F(JobsManagerTest, TheEndDoesNotWaitForAWorkerWhoseHostStoppedAnswering) {
    auto host = ScriptedServer::AtPort5984();
    // The queued reply is used up by the first request; from the second one on the handler holds
    // the answer back for an hour.
    host->Enqueue(ScriptedReply::Json(200, {{"couchdb", "Welcome"}}));  // the probe
    host->SetHandler([](const ScriptedRequest&) { return couch_replies::Slow(std::chrono::hours(1)); });
    JobsRecorder recorder({host->Host()});
    // Closing starts only when the second request has arrived, so the worker is really waiting for
    // an answer at that moment and not still starting up.
    ASSERT_TRUE(host->WaitForRequests(2, 30s)) << "the worker never asked for its job index";
    const auto closing = std::chrono::steady_clock::now();
    recorder.Shutdown();
    // The pending reply would take an hour, so staying below 10 s is possible only if the shutdown
    // does not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 10s);
}
