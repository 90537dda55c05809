// The subnet scan against CouchDB-compatible servers on port 5984 of one random 127.x.y
// subnet; every scan starts from an address of that subnet.

#include "tasks/ParallelSearchForIPs.h"
#include "tasks/WorkerMessages.h"
#include "tests/couchdb/CouchTestAccount.h"
#include "tests/scan/ScanTestSupport.h"
#include "tests/support/CouchPeer.h"
#include "tests/support/ScriptedServer.h"
#include "tools/fixture/Fixture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace mv::test {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
namespace fx = mv::fixture;

// .2: a workstation with "config-common"; .3: a workstation whose "morvena-central" has no
// "config-common"; .4: a server with "morvena-jobs-report" only.
class ParallelSearchForIPsTest : public ::testing::Test {
protected:
    // Runs once for the tests of this fixture, so they share the three peers and must only read
    // from them. A test that wrote to a peer would change what the next one finds.
    static void SetUpTestSuite() {
        peers_ = new std::vector<CouchPeer>(CouchPeer::OnRandomSubnet(3));
        fx::FixtureOptions withCommon;
        withCommon.jobs = 1;
        withCommon.pressName = "Press A";
        fx::FillWorkstation((*peers_)[0].Url(), withCommon);

        // Filled without the central database, which is then created bare by the PUT below. The
        // read of the common configuration on .3 therefore meets an existing database that lacks
        // the document, and the expected finding has no "press" member.
        fx::FixtureOptions withoutCommon;
        withoutCommon.jobs = 1;
        withoutCommon.withCentral = false;
        fx::FillWorkstation((*peers_)[1].Url(), withoutCommon);
        (*peers_)[1].Send("PUT", "/morvena-central");

        // Leaves the job index out and writes the report index instead, so that .4 answers on the
        // port but fails the probe that marks a workstation.
        fx::FixtureOptions reportIndexOnly;
        reportIndexOnly.jobs = 1;
        reportIndexOnly.withJobsDatabase = false;
        reportIndexOnly.withReportIndex = true;
        fx::FillWorkstation((*peers_)[2].Url(), reportIndexOnly);
    }
    static void TearDownTestSuite() { delete peers_; }

    // Reads the subnet from the first peer, so it works only once SetUpTestSuite has filled
    // peers_.
    static std::string Address(int host) { return (*peers_)[0].Subnet() + "." + std::to_string(host); }
    // Json is an ordered_json, whose comparison also looks at the order of the members: "ip" has
    // to come before "press" here, as the scan reports it.
    static Json WithPress() { return Json{{"ip", Address(2)}, {"press", "Press A"}}; }
    static Json WithoutPress() { return Json{{"ip", Address(3)}}; }

    static std::vector<CouchPeer>* peers_;
};

std::vector<CouchPeer>* ParallelSearchForIPsTest::peers_ = nullptr;

// From .1 there is nothing to probe below, so the candidates run upwards from .2 and the first
// three progress events belong to .2, .3 and .4.
TEST_F(ParallelSearchForIPsTest, ReportsEveryProbeWithAllWorkstationsFoundSoFar) {
    ScanRun scan(Address(1));
    ASSERT_TRUE(scan.WaitForDone());
    const auto progress = scan.Progress();
    ASSERT_EQ(progress.size(), 254u);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        // The total stays at 254 and the current count starts at 1, so the event at index 0 says 1
        // and the last one says 254.
        ASSERT_EQ(progress[i]["total"], 254);
        ASSERT_EQ(progress[i]["current"], i + 1);
    }
    // Each event carries the whole list found so far, not just the newest host: one entry after
    // .2, two after .3, and still two after .4.
    EXPECT_EQ(progress[0]["available"], Json::array({WithPress()}));
    EXPECT_EQ(progress[1]["available"], Json::array({WithPress(), WithoutPress()}));
    EXPECT_EQ(progress[2]["available"], Json::array({WithPress(), WithoutPress()}))
        << "a server with the report index only is no workstation";
    EXPECT_EQ(progress.back()["available"], Json::array({WithPress(), WithoutPress()}));
    EXPECT_EQ(scan.Ids().back(), IPSEARCH_MSG_DONE);
    // A status message is how the scan reports an error, as the bad start address below shows; a
    // scan that works sends none.
    const auto ids = scan.Ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), MSG_TASK_STATUS), 0);
}

TEST_F(ParallelSearchForIPsTest, FindsTheNearestWorkstationFirst) {
    ScanRun scan(Address(5));  // probes .6, .4, .7, .3, .8, .2, ...
    ASSERT_TRUE(scan.WaitForDone());
    const auto progress = scan.Progress();
    ASSERT_EQ(progress.size(), 254u);
    // Index 3 is the fourth probe, .3. The report-only server at .4 was passed at index 1 without
    // being listed, and .2 comes two probes later at index 5.
    EXPECT_EQ(progress[3]["available"], Json::array({WithoutPress()}));
    // The list keeps the order of discovery and is not sorted by address, so .3 stands before .2.
    EXPECT_EQ(progress.back()["available"], Json::array({WithoutPress(), WithPress()}));
}

// Both addresses pass the loopback guard, which looks at the first three parts only, so it is the
// scan itself that has to deal with them. Too few parts end it quietly; a host part that is no
// number gives an error status first and then the done event.
TEST_F(ParallelSearchForIPsTest, AStartAddressWithoutFourPartsOrHostNumberEndsAtOnce) {
    struct Case {
        std::string start;
        std::vector<std::uint16_t> ids;
        std::string error;
    };
    const Case cases[] = {
        {"127.0.0", {IPSEARCH_MSG_DONE}, ""},
        {"127.0.0.x", {MSG_TASK_STATUS, IPSEARCH_MSG_DONE}, "'x' is not a valid integer value"},
    };
    for (const auto& c : cases) {
        ScanRun scan(c.start);
        ASSERT_TRUE(scan.WaitForDone()) << c.start;
        EXPECT_EQ(scan.Ids(), c.ids) << c.start;
        // Where an error is expected, the status is the first message, so index 0 is the one to
        // read. The parentheses round the Json keep the commas inside its braces from splitting
        // the macro's arguments.
        if (!c.error.empty()) {
            EXPECT_EQ(scan.Messages()[0].AsJson(), (Json{{"status", c.error}, {"error", true}})) << c.start;
        }
    }
}

TEST(ParallelSearchForIPsCancelTest, ACancelStopsTheProbesAndTheScanStillEnds) {
    auto peers = CouchPeer::OnRandomSubnet(1);  // a quiet subnet; its .2 has no job index
    const std::string subnet = peers[0].Subnet();
    // The reply is held back for 60 seconds, while the wait after the cancel allows 20. The scan
    // can pass only if the cancel breaks off the open request instead of waiting for the answer.
    ScriptedServer silent(subnet + ".3", 5984);  // accepts, but answers only after a minute
    silent.SetHandler([](const ScriptedRequest&) {
        return ScriptedReply::Json(200, {{"db_name", "morvena-jobs"}}).After(60s);
    });
    ScanRun scan(subnet + ".1");
    // Makes sure the probe of .3 is under way before the cancel; an earlier cancel could end the
    // scan without testing an interrupted request.
    ASSERT_TRUE(silent.WaitForRequests(1, 30s)) << "the scan never reached .3";
    scan.Cancel();
    ASSERT_TRUE(scan.WaitForDone(20s)) << "no end after the cancel";
    const auto progress = scan.Progress();
    // At most .2 and the interrupted .3 may have been reported. Neither is a workstation, so the
    // lists must be empty whichever of the two events arrived.
    ASSERT_LE(progress.size(), 2u);
    for (const auto& p : progress) EXPECT_EQ(p["available"], Json::array());
    EXPECT_EQ(scan.Ids().back(), IPSEARCH_MSG_DONE);
}

TEST(ParallelSearchForIPsCancelTest, AHostThatNeverAnswersIsPassedAfterTheProbeTimeOut) {
    auto peers = CouchPeer::OnRandomSubnet(1);
    const std::string subnet = peers[0].Subnet();
    fx::FixtureOptions options;
    options.jobs = 1;
    options.pressName = "Press A";
    fx::FillWorkstation(peers[0].Url(), options);
    ScriptedServer silent(subnet + ".3", 5984);
    // An hour is far beyond the 120 seconds the test waits, so reaching the end shows that the
    // scan gave up on .3 by itself.
    silent.SetHandler([](const ScriptedRequest&) { return couch_replies::Slow(std::chrono::hours(1)); });
    ScanRun scan(subnet + ".1");
    ASSERT_TRUE(scan.WaitForDone(120s)) << "the silent host held the scan";
    // The silent host still counts as a probe: all 254 events arrive, and .2, found before it,
    // stays in the final list.
    ASSERT_EQ(scan.Progress().size(), 254u);
    EXPECT_EQ(scan.Progress().back()["available"], (Json::array({{{"ip", subnet + ".2"}, {"press", "Press A"}}})));
}

TEST(ParallelSearchForIPsCancelTest, ACancelEndsTheReadsAfterAProbeThatFoundAWorkstation) {
    auto peers = CouchPeer::OnRandomSubnet(1);  // a quiet subnet; its .2 has no job index
    const std::string subnet = peers[0].Subnet();
    ScriptedServer workstation(subnet + ".3", 5984);  // answers the probe, then never again
    // Only the job index path gets an answer. The scan takes the host for a workstation, goes on
    // to read its common configuration and hangs there.
    workstation.SetHandler([](const ScriptedRequest& request) {
        if (request.Path() == "/morvena-jobs") return ScriptedReply::Json(200, {{"db_name", "morvena-jobs"}});
        return couch_replies::Slow(std::chrono::hours(1));
    });
    ScanRun scan(subnet + ".1");
    // The first request is the probe and the second is the configuration read, so two requests
    // mean that the scan is inside the read to be cancelled.
    ASSERT_TRUE(workstation.WaitForRequests(2, 30s)) << "the scan never read the common configuration";
    const auto cancelled = std::chrono::steady_clock::now();
    scan.Cancel();
    ASSERT_TRUE(scan.WaitForDone(20s)) << "no end after the cancel";
    // Tighter than the 20 seconds of the wait above, so a slow end is told apart from no end at
    // all.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled, 10s);
    EXPECT_EQ(scan.Ids().back(), IPSEARCH_MSG_DONE);
}

// The servers a scan meets on a network: a configured workstation that wants the account, and
// strangers that would take it (one posing as a workstation, one a configured host sends on
// to) or that ask for one, as CouchDB does with require_valid_user ("Authentication required.")
// or for a database that admits no anonymous reader ("You are not authorized to access this db.").
ScriptedServer::Handler WantingTheAccount(ScriptedServer::Handler behind) {
    return [behind = std::move(behind)](const ScriptedRequest& request) {
        // Compares the complete header, so a missing account and a wrong one get the same 401, and
        // the handler behind sees only requests that carry the test account.
        if (request.Header("Authorization") != BasicAuthorization(kCouchUser, kCouchPassword))
            return couch_replies::Unauthorized("Authentication required.");
        return behind(request);
    };
}

ScriptedServer::Handler RedirectingTo(const std::string& host) {
    return [host](const ScriptedRequest& request) {
        // Appends the original target, so a probe of /morvena-jobs arrives under the same path at
        // the other host.
        return ScriptedReply::Text(302, "").WithHeader("Location", "http://" + host + ":5984" + request.target);
    };
}

TEST(ParallelSearchForIPsAccountTest, TheAccountGoesOnlyToConfiguredWorkstations) {
    // Declared first and so destroyed last: the account stays in place until the scan and the
    // servers are gone.
    ScopedTestAccount account;
    auto peers = CouchPeer::OnRandomSubnet(1);  // .2: a CouchDB server without the job index
    const std::string subnet = peers[0].Subnet();
    auto at = [&](int host) { return subnet + "." + std::to_string(host); };
    struct Case {
        int host;
        bool configured;
        ScriptedServer::Handler handler;
        Json found;  // null: not listed
    };
    // The rows must stay in ascending host order, because the scan from .1 finds them in that
    // order and the expected list is built from the table. Host .5 would be a workstation but is
    // not configured, so it is refused and listed as needing the account. Host .7 passes the probe
    // and is refused only at the configuration read, with the same result. Host .9 is listed under
    // its own address with the press name that .4 returned.
    const Case cases[] = {
        {3, true, WantingTheAccount(Workstation("Press B")), {{"ip", at(3)}, {"press", "Press B"}}},
        {4, false, Workstation("Thief"), {{"ip", at(4)}, {"press", "Thief"}}},
        {5, false, WantingTheAccount(Workstation("Press C")), {{"ip", at(5)}, {"accountNeeded", true}}},
        {6,
         false,
         Answering({{"/morvena-jobs", couch_replies::Unauthorized("You are not authorized to access this db.")}}),
         {{"ip", at(6)}, {"accountNeeded", true}}},
        {7,
         false,
         Answering({{"/morvena-jobs", ScriptedReply::Json(200, {{"db_name", "morvena-jobs"}})},
                    {"/morvena-central/config-common",
                     couch_replies::Unauthorized("You are not authorized to access this db.")}}),
         {{"ip", at(7)}, {"accountNeeded", true}}},
        {8, false, Answering({}), nullptr},
        {9, true, RedirectingTo(at(4)), {{"ip", at(9)}, {"press", "Thief"}}},
    };
    std::vector<std::unique_ptr<ScriptedServer>> servers;
    std::vector<std::string> configured;
    Json expected = Json::array();
    for (const auto& c : cases) {
        servers.push_back(std::make_unique<ScriptedServer>(at(c.host), 5984));
        servers.back()->SetHandler(c.handler);
        if (c.configured) configured.push_back(at(c.host));
        if (!c.found.is_null()) expected.push_back(c.found);
    }

    ScanRun scan(at(1), configured);
    ASSERT_TRUE(scan.WaitForDone(120s));
    ASSERT_EQ(scan.Progress().size(), 254u);
    EXPECT_EQ(scan.Progress().back()["available"], expected);
    // servers and cases were filled in step, so one index serves both.
    for (std::size_t i = 0; i < servers.size(); ++i) {
        const auto requests = servers[i]->Requests();
        EXPECT_FALSE(requests.empty()) << at(cases[i].host) << " was not asked";
        // The thief at .4 also gets what the configured .9 sends on to it, still without the account.
        for (const auto& request : requests) {
            // An absent header reads as an empty string, which is what the unconfigured hosts must
            // show for each request, including those at .4 that came through the redirect.
            EXPECT_EQ(request.Header("Authorization"),
                      cases[i].configured ? BasicAuthorization(kCouchUser, kCouchPassword) : "")
                << at(cases[i].host) << " " << request.target;
        }
    }
}

TEST(ScanStartGuardTest, ATestScanStartsOnlyFromLoopback) {
    // These fail for different reasons: a first part other than 127, a second part that is no
    // number, or fewer than three parts.
    for (const char* refused : {"192.168.1.10", "10.0.0.1", "128.0.0.1", "127.evil.example.5", "No IP Address", ""}) {
        EXPECT_FALSE(IsLoopbackScanStart(refused)) << refused;
    }
    for (const char* accepted : {"127.0.0.1", "127.44.7.1", "127.0.0", "127.0.0.x"}) {
        EXPECT_TRUE(IsLoopbackScanStart(accepted)) << accepted;
    }
    // The guard both records a test failure and throws. EXPECT_THROW takes the exception, and the
    // outer macro expects the one recorded failure and checks its text, so this test passes.
    EXPECT_NONFATAL_FAILURE(EXPECT_THROW(ScanRun("192.168.1.10"), std::logic_error), "starts only from 127.x");
}

}  // namespace
}  // namespace mv::test
