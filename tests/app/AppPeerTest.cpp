// The application object with real job-list workers and a real job loader against a
// CouchDB-compatible server on port 5984 filled as a press workstation.

#include "tests/app/AppTestSupport.h"
#include "tests/support/CouchPeer.h"
#include "tools/fixture/Fixture.h"

#include <gtest/gtest.h>

namespace mv::test {
namespace {

using namespace std::chrono_literals;
namespace fx = mv::fixture;

// One filled server serves the whole suite, so changes to it last from test to test. The deletion
// test removes the second job from it; the test that opens a job takes the last one and is not
// affected.
class AppPeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The server has to answer before it can be filled, as the filling goes to its address.
        peer_ = new CouchPeer(CouchPeer::AtPort5984());
        fx::FixtureOptions options;
        options.seed = 3;
        options.jobs = 4;
        workstation_ = new fx::FixtureResult(fx::FillWorkstation(peer_->Url(), options));
    }
    static void TearDownTestSuite() {
        delete workstation_;
        delete peer_;
    }

    // The press is the single entry of the list, so it has index 0, which requests pass as
    // "thread" and reports carry as "index".
    static Json ConfigWithThePress() {
        Json config = AppFolderFixture::DefaultConfig();
        config["remote_hosts"] = Json::array({{{"name", "Press 1"}, {"ip", peer_->Host()}}});
        return config;
    }
    // Counts the commits since the application started, not since the call: to wait for a second
    // one, pass 2. The result is false when 30 seconds pass without them.
    bool WaitForCommit(AppUnderTest& under, const std::string& name, std::size_t count = 1) {
        return loop.RunUntil([&] { return under.page.Of("commit", name).size() >= count; }, 30s);
    }

    static CouchPeer* peer_;
    static fx::FixtureResult* workstation_;
    tasks::MainLoop loop;
};

CouchPeer* AppPeerTest::peer_ = nullptr;
fx::FixtureResult* AppPeerTest::workstation_ = nullptr;

TEST_F(AppPeerTest, AnAnsweringHostIsReportedUpAndItsJobsAreListed) {
    AppFolderFixture folders(ConfigWithThePress());
    AppUnderTest under(loop, folders);
    under.Call("InitialLoad");
    // The job list is the later of the two commits, so once it is there the host's report can be
    // read without waiting again.
    ASSERT_TRUE(WaitForCommit(under, "LoadJobs")) << "no job list";
    const auto up = under.page.Of("commit", "SetHostUp");
    ASSERT_EQ(up.size(), 1u);
    // The page has one overload for text and one for JSON values, and the recorder keeps the
    // difference: this commit has to be parsed, while the job list below is an array already.
    ASSERT_TRUE(up[0].value.is_string()) << "SetHostUp carries JSON text";
    const Json host = Json::parse(up[0].value.get<std::string>());
    EXPECT_EQ(host["ip"], peer_->Host());
    EXPECT_EQ(host["index"], 0);
    const auto names = under.page.CommitNames();
    // Positions in the order of arrival: the host is reported up before its jobs are listed.
    EXPECT_LT(std::find(names.begin(), names.end(), "SetHostUp"), std::find(names.begin(), names.end(), "LoadJobs"));
    const Json rows = under.page.Of("commit", "LoadJobs")[0].value;
    ASSERT_TRUE(rows.is_array());
    EXPECT_FALSE(rows.empty());
    EXPECT_TRUE(under.page.Messages().empty());
}

// The daily results shown are of the period saved: a new period is asked of the hosts at once.
TEST_F(AppPeerTest, ASavedDailyResultsPeriodIsAskedOfEveryHost) {
    AppFolderFixture folders(ConfigWithThePress());
    AppUnderTest under(loop, folders);
    under.Call("InitialLoad");
    ASSERT_TRUE(WaitForCommit(under, "SetDailyReportData")) << "no daily results when the host came up";
    // Starts from the running configuration so that the period is the one setting that changes and
    // the press stays in the list.
    Json config = under.app->Config().ToJson();
    config["piechart_past_days"] = 30;
    under.Call("SaveConfig", config.dump());
    // The first commit came when the host was reached, so the second one is the answer to the
    // save.
    ASSERT_TRUE(WaitForCommit(under, "SetDailyReportData", 2)) << "the new period was not asked for";
    EXPECT_EQ(under.page.Of("commit", "SetDailyReportData")[1].value["ip"], peer_->Host());
}

TEST_F(AppPeerTest, OpeningAJobCommitsItAndRemembersIt) {
    AppFolderFixture folders(ConfigWithThePress());
    AppUnderTest under(loop, folders);
    under.Call("InitialLoad");
    const fx::FixtureJob& job = workstation_->jobs.back();
    // The job is opened without waiting for the job list, with the thread number choosing the
    // press.
    under.Call("LoadJob", Json{{"initial", true}, {"thread", 0}, {"name", job.id}, {"sheetAndSide", "1Front"}}.dump());
    ASSERT_TRUE(WaitForCommit(under, "LoadCurrentJob")) << "no job record";
    const Json record = under.page.Of("commit", "LoadCurrentJob")[0].value;
    EXPECT_EQ(record["index"]["_id"], job.id);
    EXPECT_EQ(record["isReload"], true);
    // Read from the file on disk, so this shows that the job and its press were saved and not just
    // held in memory.
    EXPECT_EQ(folders.StoredConfig()["currentjob_name"], job.id);
    EXPECT_EQ(folders.StoredConfig()["currentjob_host"], peer_->Host());
    EXPECT_EQ(under.app->CurrentJobLoader()->JobDBName(), job.dbName);

    under.Call("OpenJobDBForDebug");
    EXPECT_EQ(under.desktop.opened.back(), "http://127.0.0.1:5984/photon/_design/photon/index.html#" + job.dbName);

    // An unknown job fails after the call has returned, so the error comes as an event that has to
    // be waited for and not as an exception in Call.
    under.Call("LoadJob", Json{{"thread", 0}, {"name", "no-such-job"}, {"sheetAndSide", ""}}.dump());
    ASSERT_TRUE(loop.RunUntil([&] { return !under.page.Of("event", "error").empty(); }, 30s)) << "no error event";
    EXPECT_FALSE(under.page.Of("event", "error")[0].value.get<std::string>().empty());
}

// Two presses hold jobs of the same ids: a deletion goes to the press that the page names (ids
// alone: the first), and reaches the page again naming that press.
TEST_F(AppPeerTest, ADeletionGoesToThePressItNamesAndComesBackNamingIt) {
    // The same seed and job count as the suite's server give the same ids, so an id alone cannot
    // tell the presses apart; their hosts do.
    auto second = CouchPeer::AtPort5984();
    fx::FixtureOptions options;
    options.seed = 3;
    options.jobs = 4;
    fx::FillWorkstation(second.Url(), options);
    Json config = ConfigWithThePress();
    config["remote_hosts"].push_back({{"name", "Press 2"}, {"ip", second.Host()}});
    AppFolderFixture folders(config);
    AppUnderTest under(loop, folders);
    under.Call("InitialLoad");
    ASSERT_TRUE(WaitForCommit(under, "LoadJobs", 2)) << "not both lists";

    const std::vector<const CouchPeer*> presses{peer_, &second};
    const std::string& first = workstation_->jobs[0].id;
    const std::string& other = workstation_->jobs[1].id;
    // Requests that name no press of the list delete nothing: the first job is still on both
    // presses when the deletions after them have come back.
    under.Call("DeleteJobs", Json{{"thread", 2}, {"ids", Json::array({first})}}.dump());
    // The request above has thread 2, one past the last index of two presses. This one has a valid
    // thread but its ids are a plain string and not an array.
    under.Call("DeleteJobs", Json{{"thread", 0}, {"ids", first}}.dump());
    struct Case {
        Json request;
        int press;
        std::string job;
    };
    // The two accepted forms: an object with thread and ids goes to press 1, and a bare array goes
    // to press 0. Both delete the same id, each on its own press.
    const Case cases[] = {
        {Json{{"thread", 1}, {"ids", Json::array({other})}}, 1, other},
        {Json::array({other}), 0, other},
    };
    std::size_t reports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request.dump());
        under.Call("DeleteJobs", c.request.dump());
        // The expected count grows by one per case, so an earlier case's report cannot satisfy the
        // wait.
        ASSERT_TRUE(WaitForCommit(under, "DeleteJobs", ++reports));
        const Json report = under.page.Of("commit", "DeleteJobs").back().value;
        const CouchPeer& press = *presses[static_cast<std::size_t>(c.press)];
        EXPECT_EQ(report, (Json{{"ip", press.Host()}, {"index", c.press}, {"ids", Json::array({c.job})}}));
        // Asked of the server directly, so the report on the page is checked against what the
        // press really holds.
        EXPECT_EQ(press.Send("GET", "/morvena-jobs/" + c.job).status, 404);
    }
    // Two reports for four requests: the first two gave none.
    EXPECT_EQ(under.page.Of("commit", "DeleteJobs").size(), 2u);
    for (const CouchPeer* press : presses) EXPECT_EQ(press->Send("GET", "/morvena-jobs/" + first).status, 200);
}

}  // namespace
}  // namespace mv::test
