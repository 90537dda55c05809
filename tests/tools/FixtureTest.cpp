// The press-workstation fixture: its plan, determinism, what a fill writes (index, scoring,
// job databases with the views the CTP export reads) and a press that goes on measuring.

#include "tests/support/CouchPeer.h"
#include "tools/fixture/Fixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace mv::fixture;
using mv::test::CouchPeer;

namespace {

// Before each test the shared peer is told to drop its databases, so row counts such as the six
// jobs below come from that test's own fill and the tests can run in any order. The plan tests use
// plain TEST instead, as they compute values without a server.
class FixtureTest : public ::testing::Test {
protected:
    void SetUp() override { Peer().DeleteAllDatabases(); }

    static CouchPeer& Peer() { return CouchPeer::Shared(); }
    // EXPECT, not ASSERT, because a function that returns a value cannot leave through ASSERT.
    // After a wrong status the body is still parsed, and a body that is not JSON throws and so
    // ends the test.
    static Json Get(const std::string& path) {
        const auto reply = Peer().Send("GET", path);
        EXPECT_EQ(reply.status, 200) << path << " " << reply.body;
        return Json::parse(reply.body);
    }
    static bool Exists(const std::string& path) { return Peer().Send("GET", path).status == 200; }

    // Six jobs with details for the newest four, jobs 3 to 6, and no scans for the newest one, job
    // 6. The tests pick result.jobs[2] and result.jobs[3] on the strength of these numbers, so
    // changing them moves which jobs have a database. The report index is switched on because the
    // tests also read the report database.
    static FixtureOptions SmallWorkstation() {
        FixtureOptions options;
        options.seed = 3;
        options.jobs = 6;
        options.detailedJobs = 4;
        options.unscannedJobs = 1;
        options.withReportIndex = true;
        return options;
    }
};

/// A document as the server gives it back: without revision and attachment stubs, members
/// in any order, 5.0 equal to 5.
nlohmann::json WithoutStoredMembers(Json doc) {
    // The document is a copy, so the caller keeps its revision and attachments. Erasing an absent
    // member does nothing, which lets a freshly built document go through the same function as a
    // stored one.
    doc.erase("_rev");
    doc.erase("_attachments");
    // Going through text changes the type to nlohmann::json, which keeps members sorted by name,
    // so two documents compare equal whatever order theirs had.
    return nlohmann::json::parse(doc.dump());
}

// Answers the first patch that matches both type and color, or a null value when there is none;
// the caller tests for null before it reads members. Every patch must have both members, since
// operator[] on a const object does not check for a missing one.
Json PatchOf(const Json& measurement, const std::string& type, const std::string& color) {
    for (const auto& patch : measurement["Patches"]) {
        if (patch["PatchType"] == type && patch["ColorName"] == color) return patch;
    }
    return {};
}

}  // namespace

TEST(FixturePlanTest, JobLayoutFollowsTheDocumentedRules) {
    FixtureOptions options;
    options.jobs = 6;
    options.maxSheets = 2;
    options.maxMeasurementsPerSide = 3;
    options.detailedJobs = 2;
    options.unscannedJobs = 1;
    const FixtureJob first = PlanJob(options, 1);
    EXPECT_EQ(first.id, "job-000001");
    EXPECT_EQ(first.dbName, "jobdb-000001");
    EXPECT_EQ(first.timestamp, "2026-01-05T06:00:00Z");
    EXPECT_TRUE(first.perfecting);
    EXPECT_FALSE(first.detailed);
    ASSERT_EQ(first.sides.size(), 2u);
    EXPECT_EQ(first.sides[0].sheetAndSide, "1Front");
    // Measurement numbers run on from one side to the next instead of starting again: 1 and 2 on
    // the first side, 3 to 5 on the second, which gives the five scans of the job.
    EXPECT_EQ(first.sides[0].measurements, (std::vector<int>{1, 2}));
    EXPECT_EQ(first.sides[1].measurements, (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(first.numberOfScans, 5);

    const FixtureJob third = PlanJob(options, 3);
    // Job 3 comes 74 minutes after job 1, on average 37 minutes a job; later job numbers are
    // newer, which the view order and the choice of the newest job rest on.
    EXPECT_EQ(third.timestamp, "2026-01-05T07:14:00Z");
    EXPECT_FALSE(third.pressInReport);
    const FixtureJob newest = PlanJob(options, 6);
    // Details are counted from the newest end: with two detailed jobs of six, job 6 has them and
    // job 1 has not.
    EXPECT_TRUE(newest.detailed);
    EXPECT_EQ(newest.numberOfScans, 0);
    EXPECT_EQ(newest.sides.size(), 2u) << "its sheets exist, unmeasured";
    EXPECT_FALSE(PlanJob(options, 4).hasThumbnail);
}

TEST(FixturePlanTest, SameSeedGivesSameDocumentsOtherSeedOtherValues) {
    FixtureOptions options;
    const FixtureJob job = PlanJob(options, 2);
    EXPECT_EQ(BuildJobSnapshot(options, job), BuildJobSnapshot(options, job));
    EXPECT_EQ(BuildJobIndexDocument(options, job), BuildJobIndexDocument(options, job));
    FixtureOptions other = options;
    other.seed = 2;
    // Only the density member is compared, because ids and other planned members may agree between
    // seeds. The check needs a default seed other than 2.
    EXPECT_NE(BuildJobSnapshot(options, job)["density"], BuildJobSnapshot(other, job)["density"]);
    EXPECT_EQ(BuildJobSnapshot(options, job)["measurements"].size(), static_cast<std::size_t>(job.numberOfScans));
}

TEST(FixturePlanTest, OnlyLoopbackServersAreAccepted) {
    // The whole 127 block counts as loopback, also behind a user name or with a closing slash. A
    // host name that merely begins with 127 does not, nor does an address without the http scheme.
    const std::vector<std::pair<std::string, bool>> cases{
        {"http://127.0.0.1:5984", true},  {"http://127.3.4.5:5984/", true},     {"http://localhost:5984", true},
        {"http://[::1]:5984", true},      {"http://user@127.0.0.2:5984", true}, {"http://10.0.0.1:5984", false},
        {"http://128.0.0.1:5984", false}, {"http://127.example.com", false},    {"ftp://127.0.0.1/", false},
        {"127.0.0.1:5984", false},
    };
    for (const auto& [url, loopback] : cases) EXPECT_EQ(IsLoopbackUrl(url), loopback) << url;
    // The host is from a block reserved for documentation, so even a fill that went ahead would
    // find no real server there.
    EXPECT_THROW(FillWorkstation("http://192.0.2.1:5984", FixtureOptions{}), FixtureError);
}

TEST_F(FixtureTest, FillWritesIndexScoringAndJobDatabasesAsPlanned) {
    const FixtureOptions options = SmallWorkstation();
    const FixtureResult result = FillWorkstation(Peer().Url(), options);
    ASSERT_EQ(result.jobs.size(), 6u);

    for (const char* db : {kJobsDb, kJobsReportDb}) {
        // The view is keyed by timestamp and read backwards, so the first row must be job 6.
        const Json rows = Get(std::string("/") + db + "/_design/jobs/_view/timestamp?descending=true")["rows"];
        ASSERT_EQ(rows.size(), 6u) << db;
        EXPECT_EQ(rows[0]["id"], "job-000006") << "the newest job has the greatest key";
    }
    EXPECT_EQ(Get("/morvena-central/config-common")["press"], options.pressName);
    EXPECT_TRUE(Exists("/morvena-ctp-export"));

    std::size_t scoringDocuments = 0;
    for (const auto& job : result.jobs) {
        const Json stored = Get("/morvena-jobs/" + job.id);
        EXPECT_EQ(WithoutStoredMembers(stored), WithoutStoredMembers(BuildJobIndexDocument(options, job))) << job.id;
        // The comparison above drops the attachments from both documents, so the thumbnail needs
        // this check of its own.
        EXPECT_EQ(stored.contains("_attachments"), job.hasThumbnail) << job.id;
        EXPECT_EQ(Exists("/" + job.dbName), job.detailed) << job.id;
        // A detailed job that was never scanned has its database but no scoring document.
        EXPECT_EQ(Exists("/morvena-scoring/" + job.id), job.detailed && job.numberOfScans > 0) << job.id;
        // One document for the job, one for each side and two for each measurement, one under the
        // job's id and one under the sheet's. A job with two sides and five measurements adds 1 +
        // 2 + 10 = 13.
        if (job.detailed && job.numberOfScans > 0) scoringDocuments += 1 + job.sides.size() + 2 * job.numberOfScans;
    }
    // CouchDB lists design documents in _all_docs too, so an additional one here would break the
    // count.
    EXPECT_EQ(Get("/morvena-scoring/_all_docs")["rows"].size(), scoringDocuments);
    const auto& detailed = result.jobs[2];
    ASSERT_TRUE(detailed.detailed);
    EXPECT_EQ(WithoutStoredMembers(Get("/morvena-scoring/" + detailed.id + ":sheet_1Front")),
              BuildSheetSnapshot(options, detailed, detailed.sides[0]));
    EXPECT_EQ(WithoutStoredMembers(Get("/morvena-scoring/" + detailed.id + ":sheet_1Front:scoring_1")),
              BuildScoringDocument(options, detailed, 1, true));
}

TEST_F(FixtureTest, JobDatabaseViewsAnswerWhatTheCtpExportReads) {
    FixtureOptions options = SmallWorkstation();
    options.jobs = 1;
    // The only job is also the newest, so one unscanned job would leave nothing to read.
    options.unscannedJobs = 0;
    const FixtureJob job = FillWorkstation(Peer().Url(), options).jobs.front();
    const std::string base = "/" + job.dbName + "/_design/job/_view/";
    const Json measurement = Get("/" + job.dbName + "/measurement-000001");
    const Json cyan = PatchOf(measurement, "Solid", "cyan");
    ASSERT_FALSE(cyan.is_null());

    // The keys parameter is a list holding one key, itself the pair of measurement number and unit
    // number. One patch matches, so the count is 1 and the sum is that patch's own DeltaE.
    const Json deltaE =
        Get(base + "deltae_avg?group=true&keys=" + Json::array({{1, cyan["UnitNumber"]}}).dump())["rows"];
    ASSERT_EQ(deltaE.size(), 1u);
    EXPECT_EQ(deltaE[0]["value"]["count"], 1);
    EXPECT_DOUBLE_EQ(deltaE[0]["value"]["sum"].get<double>(), cyan["DeltaE"].get<double>());

    // This view has the unit number first and the measurement number second, the reverse of
    // deltae_avg.
    const Json lab = Get(base + "print_lab?group=true&keys=" + Json::array({{cyan["UnitNumber"], 1}}).dump())["rows"];
    ASSERT_EQ(lab.size(), 1u);
    EXPECT_DOUBLE_EQ(lab[0]["value"][0].get<double>(), cyan["LAB"]["L"].get<double>());
    EXPECT_EQ(lab[0]["value"][3], 1);

    const Json tone = Get(base + "dotgain_avg_report?group=true&reduce=true")["rows"];
    std::set<int> positions;
    // The tone position is the third part of the key; the set drops the repeats from other rows.
    for (const auto& row : tone) positions.insert(row["key"][2].get<int>());
    EXPECT_EQ(positions, (std::set<int>{25, 50, 75}));

    const Json targets =
        Get(base + "inktargets?keys=" + Json::array({"black", "cyan", "magenta", "yellow"}).dump())["rows"];
    ASSERT_EQ(targets.size(), 4u);
    // Rows come back in the order of the keys asked for, so index 1 is cyan.
    EXPECT_EQ(targets[1]["value"]["density"]["target"], 1.45);
}

TEST_F(FixtureTest, AddMeasurementUpdatesScoringSnapshotsAndIndexLikeAPress) {
    const FixtureOptions options = SmallWorkstation();
    const FixtureResult result = FillWorkstation(Peer().Url(), options);
    const FixtureJob& job = result.jobs[3];
    ASSERT_TRUE(job.detailed);
    const Json before = Get("/morvena-jobs/" + job.id);

    // The plan left side 3Back of this job unmeasured, so the call has to add a sheet entry and a
    // sheet snapshot as well as the measurement itself. The new number follows the last planned
    // scan.
    const int number = AddMeasurement(Peer().Url(), job.id, "3Back", {options.seed, "2026-02-01T10:00:00Z"});
    EXPECT_EQ(number, job.numberOfScans + 1);
    const Json index = Get("/morvena-jobs/" + job.id);
    EXPECT_EQ(index["number_of_scans"], number);
    EXPECT_EQ(index["last_measurement_date"], "2026-02-01T10:00:00Z");
    EXPECT_EQ(index["sheets"].size(), before["sheets"].size() + 1) << "a side measured for the first time";
    EXPECT_EQ(index["sheets"].back()["side"], "Back");
    EXPECT_EQ(index.contains("_attachments"), job.hasThumbnail) << "the preview stays";
    EXPECT_EQ(Get("/morvena-jobs-report/" + job.id)["number_of_scans"], number);

    EXPECT_EQ(Get("/morvena-scoring/" + job.id)["measurements"].back()["key"], number);
    EXPECT_EQ(Get("/morvena-scoring/" + job.id + ":sheet_3Back")["measurements"].size(), 1u);
    EXPECT_EQ(Get("/morvena-scoring/" + job.id + ":scoring_" + std::to_string(number))["sheet_and_side"], "3Back");
    EXPECT_TRUE(Exists("/morvena-scoring/" + job.id + ":sheet_3Back:scoring_" + std::to_string(number)));
    char measurementId[32];
    // Six digits with leading zeros, so number 7 gives measurement-000007, the same form the fill
    // uses.
    std::snprintf(measurementId, sizeof measurementId, "measurement-%06d", number);
    EXPECT_EQ(Get("/" + job.dbName + "/" + measurementId)["Side"], "Back");

    EXPECT_THROW(AddMeasurement(Peer().Url(), "no-such-job", "1Front"), FixtureError);
    // A side without its sheet number is refused although the job exists.
    EXPECT_THROW(AddMeasurement(Peer().Url(), job.id, "Front"), FixtureError);
}

TEST_F(FixtureTest, PressMeasuresTheNewestJobUntilTheCountOrTheStop) {
    const FixtureOptions options = SmallWorkstation();
    FillWorkstation(Peer().Url(), options);
    PressOptions press;
    press.seed = options.seed;
    press.interval = std::chrono::milliseconds(10);
    press.count = 2;
    EXPECT_EQ(RunPress(Peer().Url(), press), 2);
    // Job 6 had no scoring document after the fill, so both entries come from the press run.
    EXPECT_EQ(Get("/morvena-scoring/job-000006")["measurements"].size(), 2u) << "the unscanned newest job";

    std::stop_source stopped;
    // The stop is requested before the press starts, so the run must return without measuring.
    stopped.request_stop();
    press.count = 0;
    EXPECT_EQ(RunPress(Peer().Url(), press, stopped.get_token()), 0);
}
