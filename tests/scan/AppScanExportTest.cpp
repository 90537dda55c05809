// The application object's subnet scan and CTP export operations: what they post to the page.
// The scan starts from a 127.x address set as the local address (never the machine's own).

#include "tasks/WorkerMessages.h"
#include "tests/app/AppTestSupport.h"
#include "tests/couchdb/CouchTestAccount.h"
#include "tests/scan/ScanTestSupport.h"
#include "tests/support/CouchPeer.h"
#include "tasks/TaskRegistry.h"
#include "tools/fixture/Fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace mv::test {
namespace {

using namespace std::chrono_literals;

// Calls the application object's operations by name and checks what the test page recorded:
// commits with their values, and events. The scan tests place servers on a loopback subnet, set
// the local address, start SearchForIPs and run the loop until FinishedIPSearch is posted. The
// export tests hand over a finished status directly or start ExportTVI with text that is not JSON.
// The loop belongs to the fixture, while each AppUnderTest is a local that begins with an empty
// page and is gone before the loop.
class AppScanExportTest : public ::testing::Test {
protected:
    tasks::MainLoop loop;
    AppFolderFixture folders;
};

TEST_F(AppScanExportTest, AScanCommitsItsAddressEveryProgressAsTextAndEndsWithAnEvent) {
    auto peers = CouchPeer::OnRandomSubnet(1);
    fixture::FixtureOptions options;
    options.jobs = 1;
    options.pressName = "Press A";
    fixture::FillWorkstation(peers[0].Url(), options);
    const std::string start = peers[0].Subnet() + ".1";
    // Set before the application object exists and held until the test ends, so the whole scan
    // sees this address as the local one.
    LoopbackLocalIP local(start);
    AppUnderTest under(loop, folders);
    under.Call("SearchForIPs");
    ASSERT_TRUE(loop.RunUntil([&] { return !under.page.Of("event", "FinishedIPSearch").empty(); }, 60s));

    const auto searching = under.page.Of("commit", "SetSearchingIP");
    ASSERT_EQ(searching.size(), 1u);
    EXPECT_EQ(searching[0].value, start);
    const auto results = under.page.Of("commit", "SetIPResults");
    // One commit for each address the scan counts: 254, the same number as "total" below.
    ASSERT_EQ(results.size(), 254u);
    // Has to hold before the next step, as get<std::string>() throws for a value that is not a
    // string.
    ASSERT_TRUE(results[0].value.is_string()) << "the progress goes to the page as JSON text";
    const Json first = Json::parse(results[0].value.get<std::string>());
    // The peer is already listed at "current" 1, so its answer must come with the first progress
    // report.
    EXPECT_EQ(first,
              (Json{{"total", 254}, {"current", 1}, {"available", {{{"ip", peers[0].Host()}, {"press", "Press A"}}}}}));
    // Nothing may follow the event: a progress commit after it would reach a page that takes the
    // scan as finished.
    EXPECT_EQ(under.page.entries.back().kind, "event");
    EXPECT_EQ(under.page.entries.back().name, "FinishedIPSearch");
    EXPECT_EQ(under.page.entries.back().value, "");
}

TEST_F(AppScanExportTest, AScanSendsTheAccountOnlyToTheHostsInUse) {
    ScopedTestAccount account;
    auto peers = CouchPeer::OnRandomSubnet(1);  // .2: a CouchDB server without the job index
    const std::string subnet = peers[0].Subnet();
    // Both listen on CouchDB's default port and answer as workstations; what sets them apart is
    // that only the first is named as a remote host below.
    ScriptedServer inUse(subnet + ".3", 5984), stranger(subnet + ".4", 5984);
    inUse.SetHandler(Workstation("Press B"));
    stranger.SetHandler(Workstation("Thief"));
    LoopbackLocalIP local(subnet + ".1");
    AppUnderTest under(loop, folders);
    // Comes before the scan, which needs the list of hosts in use to decide who gets the account.
    under.Call("ReloadRemoteHosts", Json{{"remote_hosts", {{{"name", "B"}, {"ip", inUse.Host()}}}}}.dump());
    under.Call("SearchForIPs");
    ASSERT_TRUE(loop.RunUntil([&] { return !under.page.Of("event", "FinishedIPSearch").empty(); }, 120s));

    // The last progress report carries the full list. The stranger is found as well, just without
    // being sent the account.
    const Json last = Json::parse(under.page.Of("commit", "SetIPResults").back().value.get<std::string>());
    EXPECT_EQ(last["available"],
              (Json{{{"ip", inUse.Host()}, {"press", "Press B"}}, {{"ip", stranger.Host()}, {"press", "Thief"}}}));
    const std::string basic = BasicAuthorization(kCouchUser, kCouchPassword);
    // The host in use also serves its job-list worker; the scan's reads are these two.
    std::vector<ScriptedRequest> reads;
    for (const auto& request : inUse.Requests())
        if (request.method == "GET" &&
            (request.Path() == "/morvena-jobs" || request.Path() == "/morvena-central/config-common"))
            reads.push_back(request);
    // Keeps the loop below from passing with nothing to check.
    EXPECT_GE(reads.size(), 2u);
    for (const auto& request : reads) EXPECT_EQ(request.Header("Authorization"), basic) << request.target;
    // The stranger must have been asked at all; otherwise the check for a missing Authorization
    // header would prove nothing.
    ASSERT_FALSE(stranger.Requests().empty());
    for (const auto& request : stranger.Requests()) EXPECT_EQ(request.Header("Authorization"), "") << request.target;
}

TEST_F(AppScanExportTest, CancelBeforeAnyScanChangesNothing) {
    AppUnderTest under(loop, folders);
    under.Call("CancelSearchForIPs");
    // Gives the loop time to deliver anything the call may have queued, so that an empty page
    // means something.
    loop.RunFor(50ms);
    EXPECT_TRUE(under.page.entries.empty());
}

TEST_F(AppScanExportTest, AnExportStatusBecomesAnEventWithTitleAndMessage) {
    struct Case {
        Json status;
        std::string event;
        Json value;
    };
    // The error flag goes first: the first case fails although its export_status is
    // "data_exported". Without an error, export_status decides between the info and the "Nothing
    // exported" event.
    const Case cases[] = {
        {{{"status", "No inks found or no TVI data available."}, {"error", true}, {"export_status", "data_exported"}},
         "error_with_title",
         {{"title", "Error exporting data to MorvenaTVI"}, {"message", "No inks found or no TVI data available."}}},
        {{{"status", "done"}, {"error", false}, {"export_status", "data_exported"}, {"inks", {{"cyan", true}}}},
         "info_with_title",
         {{"title", ""}, {"message", "Data for MorvenaTVI exported"}}},
        // Nothing written is no success.
        {{{"status", "done"}, {"error", false}, {"export_status", "insufficient_data"}, {"inks", {{"cyan", true}}}},
         "error_with_title",
         {{"title", "Nothing exported to MorvenaTVI"},
          {"message", "Too few measurements for the ink positions of the press: nothing was exported."},
          {"export_status", "insufficient_data"}}},
    };
    for (const auto& c : cases) {
        // A new object for each case, so the page holds the events of this status alone.
        AppUnderTest under(loop, folders);
        under.app->OnExportMessage(tasks::TaskMessage::Json(MSG_TASK_STATUS, c.status));
        const auto events = under.page.Of("event", c.event);
        ASSERT_EQ(events.size(), 1u) << c.event;
        // Counts events of every name, so a second event of another kind would fail here.
        ASSERT_EQ(under.page.Of("event").size(), 1u) << c.event;
        ASSERT_TRUE(events[0].value.is_string());
        EXPECT_EQ(events[0].value.get<std::string>(), c.value.dump());
    }
}

TEST_F(AppScanExportTest, TheStatusOfAnExportWhoseThreadEndedIsShownWhenAnotherExportStarts) {
    AppUnderTest under(loop, folders);
    under.Call("ExportTVI", "not json");  // ends at once with its error status
    // Its thread ends before the main loop has handled that status; then the next one starts.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // Sleeps instead of running the loop: the first status has to stay unhandled until the second
    // export starts. RunUntil would deliver it here, and the case under test would not arise.
    while (loop.Tasks().RunningCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(loop.Tasks().RunningCount(), 0u);
    under.Call("ExportTVI", "not json");
    // Two events, one for each export. Just one would mean that starting the second export had
    // dropped the first one's waiting status.
    EXPECT_TRUE(loop.RunUntil([&] { return under.page.Of("event", "error_with_title").size() == 2; }, 30s))
        << "a status was lost";
}

}  // namespace
}  // namespace mv::test
