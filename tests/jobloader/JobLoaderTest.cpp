// The job loader against a CouchDB-compatible server on port 5984 filled as a press
// workstation: the job record of a sheet side and of a whole job, the measurement shown,
// the load errors, stepping between measurements and the live watch.

#include "tests/jobloader/LoaderRecorder.h"
#include "tests/support/CouchPeer.h"
#include "tests/support/ScriptedServer.h"
#include "tools/fixture/Fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace std::chrono_literals;
using namespace mv;
using namespace mv::test;
namespace fx = mv::fixture;

namespace {

// One text for several causes: no snapshot, an unknown job and a host that does not answer.
constexpr const char* kNotAvailable = "Report is not available for selected job";

// The tests depend on what this seed and these counts produce: job 3 without a press in its
// report, job 12 without scans, two measurements on 1Front of job 1. Changing a value here may
// break the ASSERT lines that open those tests.
fx::FixtureOptions WorkstationOptions() {
    fx::FixtureOptions options;
    options.seed = 7;
    options.jobs = 12;
    options.maxSheets = 3;
    options.maxMeasurementsPerSide = 3;
    options.unscannedJobs = 1;
    return options;
}

// The server and its databases are shared by the tests of this class, and changes stay. Tests that
// alter a job therefore keep to one of their own: 2 and 4 lose documents, 5 and 7 gain
// measurements, while job 1 is only read. A new test that writes needs a job that no other test
// counts on.
class JobLoaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The peer comes first because filling needs its address; TearDownTestSuite deletes in
        // reverse order.
        peer_ = new CouchPeer(CouchPeer::AtPort5984());
        workstation_ = new fx::FixtureResult(fx::FillWorkstation(peer_->Url(), WorkstationOptions()));
    }
    static void TearDownTestSuite() {
        delete workstation_;
        delete peer_;
    }

    static std::string Host() { return peer_->Host(); }
    static std::string Url() { return peer_->Url(); }
    /// Job i of the fixture (1-based, oldest first).
    static const fx::FixtureJob& Job(int i) { return workstation_->jobs.at(static_cast<std::size_t>(i - 1)); }
    // Reads straight from the server, past the loader, so expected values do not come from the
    // code under test.
    static CouchJson Stored(const std::string& db, const std::string& id) { return fx::GetDocument(Url(), db, id); }
    // Fetches the index anew at each call, which lets a test compare a sheet before and after a
    // change. No match gives an empty object.
    static CouchJson Sheet(const fx::FixtureJob& job, const std::string& sheetAndSide) {
        const CouchJson index = Stored(fx::kJobsDb, job.id);
        for (const auto& sheet : index["sheets"]) {
            if (std::to_string(sheet["number"].get<int>()) + sheet["side"].get<std::string>() == sheetAndSide)
                return sheet;
        }
        return CouchJson::object();
    }

private:
    static CouchPeer* peer_;
    static fx::FixtureResult* workstation_;
};

CouchPeer* JobLoaderTest::peer_ = nullptr;
fx::FixtureResult* JobLoaderTest::workstation_ = nullptr;

std::vector<std::string> Keys(const CouchJson& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// On Linux the whole 127 block is loopback, so a connection to an address without a listener is
// refused quickly, with no network involved. The random parts make a clash with another server
// unlikely.
std::string AddressWhereNothingListens() {
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<int> part(2, 250);
    return "127.252." + std::to_string(part(random)) + "." + std::to_string(part(random));
}

/// The record's snapshot members and the snapshot members they come from.
const std::vector<std::pair<const char*, const char*>> kSnapshotArrays{
    {"measurementsList", "measurements"}, {"density", "density"},           {"deltaE", "deltae_avg"},
    {"inksDeltaE", "ink_values"},         {"overprints", "overprints_avg"}, {"dotgain", "dotgain_avg"},
    {"midtone", "midtone_avg"},           {"colorimetric", "colorimetric"}};

// Compares the members of a record that are taken from a snapshot, some of them renamed as in
// kSnapshotArrays. A failed ASSERT in here leaves only this helper; the calling test goes on.
void ExpectSnapshotParts(const CouchJson& record, const CouchJson& snapshot) {
    for (const auto& [recordKey, snapshotKey] : kSnapshotArrays) {
        EXPECT_EQ(record[recordKey], snapshot[snapshotKey]) << recordKey;
    }
    // Equal sizes first: the loop below looks up what the snapshot has and would miss extra scores
    // in the record.
    ASSERT_EQ(record["measurementsScores"].size(), snapshot["result"].size());
    for (const auto& result : snapshot["result"]) {
        // scoring_12 becomes 12, the key used in the record.
        const std::string number = result["id"].get<std::string>().substr(std::string("scoring_").size());
        EXPECT_EQ(record["measurementsScores"][number], result["value"]) << number;
    }
    for (const auto& row : snapshot["inktargets"]) {
        EXPECT_EQ(record["inktargets"][row["key"].get<std::string>()], row["value"]);
    }
    // A snapshot without tags has to give an empty object, not null.
    EXPECT_EQ(record["tags"], snapshot.value("custom_tags_on_measurements", CouchJson::object()));
}

}  // namespace

TEST_F(JobLoaderTest, SheetSideRecordComesFromItsSnapshotSheetAndScoringDocument) {
    const auto& job = Job(1);
    // Guards on the fixture: the expectations below use the press in the index report and the list
    // of the first side.
    ASSERT_EQ(job.sides[0].sheetAndSide, "1Front");
    ASSERT_TRUE(job.pressInReport);
    LoaderRecorder recorder;
    const LoaderEvent event = recorder.Load(Host(), job.id, "1Front");
    ASSERT_TRUE(event.IsJob()) << event.error;
    const CouchJson& record = event.jobData;

    // The order counts, as the vectors are compared element by element.
    EXPECT_EQ(Keys(record), (std::vector<std::string>{"isMove",
                                                      "isReload",
                                                      "index",
                                                      "press",
                                                      "status",
                                                      "sheet",
                                                      "report",
                                                      "scoring",
                                                      "measurementsList",
                                                      "measurementsScores",
                                                      "recentMeasurement",
                                                      "inktargets",
                                                      "density",
                                                      "deltaE",
                                                      "inksDeltaE",
                                                      "overprints",
                                                      "dotgain",
                                                      "midtone",
                                                      "colorimetric",
                                                      "sheetData",
                                                      "tags"}));
    EXPECT_FALSE(record["isMove"].get<bool>());
    EXPECT_FALSE(record["isReload"].get<bool>());
    const CouchJson index = Stored(fx::kJobsDb, job.id);
    EXPECT_EQ(record["index"], index);
    EXPECT_EQ(record["press"], index["report"]["press"]);
    EXPECT_EQ(record["scoring"], index["report"]["scoring_doc"]);
    const CouchJson sheet = Sheet(job, "1Front");
    EXPECT_EQ(record["sheetData"], sheet);
    EXPECT_EQ(record["status"], sheet["status"]);
    EXPECT_EQ(record["report"], sheet["report"]);
    EXPECT_EQ(record["recentMeasurement"], CouchJson::object());
    // The side's own snapshot has the job id plus :sheet_1Front; the measurement shown adds
    // :scoring_ and the last number in that side's list.
    ExpectSnapshotParts(record, Stored(fx::kScoringDb, job.id + ":sheet_1Front"));
    const int newest = job.sides[0].measurements.back();
    EXPECT_EQ(record["sheet"], Stored(fx::kScoringDb, job.id + ":sheet_1Front:scoring_" + std::to_string(newest)));
}

TEST_F(JobLoaderTest, WholeJobRecordComesFromThePlainSnapshotAndTheFirstSheet) {
    const auto& job = Job(1);
    LoaderRecorder recorder;
    const LoaderEvent event = recorder.Load(Host(), job.id, "");
    ASSERT_TRUE(event.IsJob()) << event.error;
    const CouchJson& record = event.jobData;

    const CouchJson index = Stored(fx::kJobsDb, job.id);
    EXPECT_EQ(record["sheetData"], index["sheets"][0]);
    EXPECT_EQ(record["status"], index["sheets"][0]["status"]);
    EXPECT_EQ(record["report"], index["report"]) << "no sheet matched, so the job's report";
    // The whole job's snapshot has the plain job id, and its newest measurement is numbered like
    // the count of scans; neither id has a sheet part.
    const CouchJson snapshot = Stored(fx::kScoringDb, job.id);
    ExpectSnapshotParts(record, snapshot);
    ASSERT_FALSE(record["tags"].empty()) << "the whole job holds a tagged measurement";
    EXPECT_EQ(record["sheet"], Stored(fx::kScoringDb, job.id + ":scoring_" + std::to_string(job.numberOfScans)));
}

TEST_F(JobLoaderTest, PressComesFromTheJobDatabaseWhenTheIndexReportHasNone) {
    const auto& job = Job(3);
    ASSERT_FALSE(job.pressInReport);
    LoaderRecorder recorder;
    const LoaderEvent event = recorder.Load(Host(), job.id, "1Back");
    ASSERT_TRUE(event.IsJob()) << event.error;
    const CouchJson press = Stored(job.dbName, "press");
    // The loader reduces the press document to three members. The sequence expected is
    // unit_perfecting, so the fixture's press has to be in a perfecting position.
    EXPECT_EQ(event.jobData["press"], (CouchJson{{"perfector_position", press["perfector_position"]},
                                                 {"name", press["name"]},
                                                 {"sequence", press["unit_perfecting"]}}));
}

TEST_F(JobLoaderTest, ShowsTheAskedMeasurementUntilAReloadShowsTheNewestAgain) {
    const auto& job = Job(1);
    const auto& front = job.sides[0].measurements;
    // With a single measurement the first and the newest would be the same and the test would
    // prove nothing.
    ASSERT_GE(front.size(), 2u);
    LoaderRecorder recorder;
    // Set before the load that uses it. The reload below shows the newest again, so the request
    // does not outlast it.
    recorder.Loader().SetSeetNumberToLoad(front.front());
    const LoaderEvent asked = recorder.Load(Host(), job.id, "1Front");
    ASSERT_TRUE(asked.IsJob()) << asked.error;
    EXPECT_EQ(asked.jobData["sheet"]["number"], front.front());

    recorder.Loader().Reload();
    const LoaderEvent reloaded = recorder.Next();
    ASSERT_TRUE(reloaded.IsJob()) << reloaded.error;
    EXPECT_TRUE(reloaded.jobData["isReload"].get<bool>());
    EXPECT_EQ(reloaded.jobData["sheet"]["number"], front.back());
}

TEST_F(JobLoaderTest, ReportsLoadErrorsAndGoesOnServing) {
    const auto& withoutSnapshot = Job(2);
    const auto& withoutScoring = Job(4);
    // prepare runs right before its own load, so the changes of a later case cannot touch an
    // earlier one. With prefixOnly the end of the message is left open.
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::string host, job, sheetAndSide, error;
        bool prefixOnly = false;
    };
    const std::vector<Case> cases{
        {"a job with scans but no snapshot",
         [&] {
             // The job's own snapshot and those of its listed sides go, so that the load cannot
             // find one under either form of id.
             fx::DeleteDocument(Url(), fx::kScoringDb, withoutSnapshot.id);
             for (const auto& side : withoutSnapshot.sides)
                 fx::DeleteDocument(Url(), fx::kScoringDb, withoutSnapshot.id + ":sheet_" + side.sheetAndSide);
         },
         Host(), withoutSnapshot.id, "1Front", kNotAvailable},
        {"a job the host does not know", [] {}, Host(), "no-such-job", "", kNotAvailable},
        {"a host that does not answer", [] {}, AddressWhereNothingListens(), Job(1).id, "1Front", kNotAvailable},
        {"a snapshot without index document",
         [&] {
             fx::PutDocument(Url(), fx::kScoringDb,
                             CouchJson{{"_id", "orphan-job"}, {"measurements", CouchJson::array()}});
         },
         Host(), "orphan-job", "", "Error loading report job: Error reading job index"},
        {"a missing scoring document of the newest measurement",
         [&] {
             const int newest = withoutScoring.numberOfScans;
             // The scoring document is removed under two ids, with and without the sheet side.
             fx::DeleteDocument(Url(), fx::kScoringDb, withoutScoring.id + ":scoring_" + std::to_string(newest));
             fx::DeleteDocument(Url(), fx::kScoringDb,
                                withoutScoring.id + ":sheet_1Front:scoring_" + std::to_string(newest));
         },
         Host(), withoutScoring.id, "1Front", "Error loading report job: ", true},
    };
    LoaderRecorder recorder;
    for (const auto& c : cases) {
        c.prepare();
        const LoaderEvent event = recorder.Load(c.host, c.job, c.sheetAndSide);
        EXPECT_FALSE(event.IsJob()) << c.what;
        EXPECT_TRUE(event.jobData.empty()) << c.what;
        if (c.prefixOnly) {
            EXPECT_EQ(event.error.rfind(c.error, 0), 0u) << c.what << ": " << event.error;
            // The index error has the same beginning; ruling it out shows that this load failed
            // for another reason.
            EXPECT_NE(event.error, c.error + "Error reading job index") << c.what;
        } else {
            EXPECT_EQ(event.error, c.error) << c.what;
        }
    }
    // The same loader still works after five failed loads, and six loads gave six events.
    const LoaderEvent after = recorder.Load(Host(), Job(1).id, "1Front");
    EXPECT_TRUE(after.IsJob()) << after.error;
    EXPECT_EQ(recorder.Events().size(), cases.size() + 1) << "one event per load";
}

TEST_F(JobLoaderTest, NewJobWithoutMeasurementsLoadsWithEmptyMeasurementData) {
    const auto& job = Job(12);
    // Without scans there is nothing to show, which counts as a normal load and not as
    // kNotAvailable.
    ASSERT_EQ(job.numberOfScans, 0);
    LoaderRecorder recorder;
    const LoaderEvent event = recorder.Load(Host(), job.id, "1Front");
    ASSERT_TRUE(event.IsJob()) << event.error;
    EXPECT_EQ(event.jobData["measurementsList"], CouchJson::array());
    EXPECT_EQ(event.jobData["measurementsScores"], CouchJson::object());
    EXPECT_EQ(event.jobData["sheet"], CouchJson::object());
    EXPECT_EQ(event.jobData["sheetData"], Sheet(job, "1Front"));
}

TEST_F(JobLoaderTest, StepsAlongTheLoadedMeasurementList) {
    const auto& job = Job(1);
    const auto& front = job.sides[0].measurements;  // the loaded list
    const int otherSide = job.sides[1].measurements.front();
    // Exactly two, since the table treats front[0] as the first row and front[1] as the last.
    ASSERT_EQ(front.size(), 2u);
    struct Case {
        int current, step, expected;
    };
    const std::vector<Case> cases{
        {front[0], 1, front[1]},    // the next row
        {front[1], -1, front[0]},   // the previous row
        {front[1], 1, front[1]},    // past the last row: current itself
        {front[0], -1, front[0]},   // before the first row
        {otherSide, 1, otherSide},  // a number the list does not hold
        {front[0], 0, front[0]},    // no step
    };
    LoaderRecorder recorder;
    ASSERT_TRUE(recorder.Load(Host(), job.id, "1Front").IsJob());
    for (const auto& c : cases) {
        // isPlus is a signed step, not a flag: -1 goes back and 0 loads current again.
        recorder.Loader().LoadMeasurementAround(CouchJson{{"current", c.current}, {"isPlus", c.step}}.dump());
        const LoaderEvent event = recorder.Next();
        ASSERT_TRUE(event.IsSheet()) << event.error;
        // The event carries the scoring document itself, under the id without the sheet side,
        // although the list came from 1Front.
        EXPECT_EQ(event.jobData, Stored(fx::kScoringDb, job.id + ":scoring_" + std::to_string(c.expected)))
            << c.current << " " << c.step;
    }

    // Current 0 sends nothing: the next event answers the command after it.
    recorder.Loader().LoadMeasurementAround(R"({"current":0,"isPlus":1})");
    // 999 is not in the list and the step is 0, so the target is 999 itself, for which no document
    // exists.
    recorder.Loader().LoadMeasurementAround(R"({"current":999,"isPlus":0})");
    const LoaderEvent failed = recorder.Next();
    EXPECT_EQ(failed.error.rfind("Error loading measurement: ", 0), 0u) << failed.error;
    // An answer to current 0 would show up here as a second event.
    EXPECT_TRUE(recorder.Collect(1500ms).empty());
}

TEST_F(JobLoaderTest, LiveWatchReloadsOnlyWhenTheWatchedSnapshotChanges) {
    const auto& job = Job(5);
    ASSERT_EQ(job.sides[1].sheetAndSide, "1Back");
    LoaderRecorder recorder;
    ASSERT_TRUE(recorder.Load(Host(), job.id, "1Front").IsJob());
    // The waits give an unwanted reload time to appear; silence can only be shown for as long as
    // the test listens.
    EXPECT_TRUE(recorder.Collect(2500ms).empty()) << "changes made before the load do not reload";

    // A watch that looked at the job alone, and not at the sheet side as well, would reload here.
    fx::AddMeasurement(Url(), job.id, "1Back", {WorkstationOptions().seed, {}});
    EXPECT_TRUE(recorder.Collect(3500ms).empty()) << "the job snapshot and another side changed, not 1Front";

    // A press writes the snapshots before it updates the sheet in the index document, as the
    // fixture does: the reload follows the snapshot and may read the index before or after.
    const CouchJson sheetBefore = Sheet(job, "1Front");
    const int added = fx::AddMeasurement(Url(), job.id, "1Front", {WorkstationOptions().seed, {}});
    const CouchJson sheetAfter = Sheet(job, "1Front");
    // Without a real difference the either-or check on sheetData below would say nothing.
    ASSERT_NE(sheetBefore, sheetAfter);
    const LoaderEvent reloaded = recorder.Next();
    ASSERT_TRUE(reloaded.IsJob()) << reloaded.error;
    EXPECT_TRUE(reloaded.jobData["isReload"].get<bool>());
    // The snapshot triggers the reload, so unlike the sheet data its list must already hold the
    // new number.
    EXPECT_EQ(reloaded.jobData["measurementsList"].back()["key"], added);
    EXPECT_EQ(reloaded.jobData["sheet"]["number"], added);
    const CouchJson& sheetData = reloaded.jobData["sheetData"];
    EXPECT_TRUE(sheetData == sheetBefore || sheetData == sheetAfter) << sheetData.dump();
    EXPECT_TRUE(recorder.Collect(2500ms).empty()) << "one change, one reload";
}

TEST_F(JobLoaderTest, LoaderWithoutLiveWatchDoesNotReload) {
    const auto& job = Job(7);
    LoaderRecorder recorder(/*skipLiveWatch=*/true);
    ASSERT_TRUE(recorder.Load(Host(), job.id, "1Front").IsJob());
    // The same kind of change makes a watching loader reload.
    fx::AddMeasurement(Url(), job.id, "1Front", {WorkstationOptions().seed, {}});
    EXPECT_TRUE(recorder.Collect(3500ms).empty());
}

TEST_F(JobLoaderTest, ALoadOnAHostThatNeverAnswersEndsInItsErrorAndTheNextLoadIsServed) {
    auto silent = ScriptedServer::AtPort5984();
    // The reply takes an hour, far longer than the test, so the event that ends this load cannot
    // come from an answer.
    silent->SetHandler([](const ScriptedRequest&) { return couch_replies::Slow(std::chrono::hours(1)); });
    LoaderRecorder recorder(false, 3s);
    const LoaderEvent failed = recorder.Load(silent->Host(), Job(1).id, "1Front");
    EXPECT_EQ(failed.error, kNotAvailable);
    const LoaderEvent served = recorder.Load(Host(), Job(1).id, "1Front");
    EXPECT_TRUE(served.IsJob()) << served.error;
}

TEST_F(JobLoaderTest, TheEndDoesNotWaitForALoadOnAHostThatNeverAnswers) {
    auto silent = ScriptedServer::AtPort5984();
    silent->SetHandler([](const ScriptedRequest&) { return couch_replies::Slow(std::chrono::hours(1)); });
    LoaderRecorder recorder;
    // Calls LoadJob directly, since recorder.Load would wait for the event that is not going to
    // come.
    recorder.Loader().LoadJob(silent->Host(), Job(1).id, "1Front");
    // Shutdown must meet a load in progress, so the test waits until the request has reached the
    // server.
    ASSERT_TRUE(recorder.Loop().RunUntil([&] { return silent->RequestCount() > 0; }, 30s));
    // steady_clock, so a change of the system time cannot distort the measured span.
    const auto closing = std::chrono::steady_clock::now();
    recorder.Shutdown();
    // 10 s is a generous bound, yet far below the hour the reply would take.
    EXPECT_LT(std::chrono::steady_clock::now() - closing, 10s);
}
