// A job-list worker follows its press as the press goes away and comes back: it is reported
// down, tried again, reported up, and goes on from its feed position when the press kept its
// job index, or has the whole list read anew when the job index was made anew, whether the
// press answered meanwhile or not.

#include "tasks/JobsMessages.h"
#include "tests/tasks/JobsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace std::chrono_literals;
using namespace mv;
using namespace mv::test;

namespace {

bool Lists(const JobsEvent& event, const std::string& id) {
    if (event.id != JOBS_MSG_JOBS) return false;
    for (const auto& row : event.Value()) {
        if (row.value("_id", std::string()) == id) return true;
    }
    return false;
}

/// Position of the first event from `from` on that lists job `id`, or SIZE_MAX.
std::size_t Listing(const std::vector<JobsEvent>& events, const std::string& id, std::size_t from) {
    for (std::size_t i = from; i < events.size(); ++i) {
        if (Lists(events[i], id)) return i;
    }
    return SIZE_MAX;
}

/// The count events of whole lists (those with a "total") from `from` on.
std::vector<Json> WholeListCounts(const std::vector<JobsEvent>& events, std::size_t from) {
    std::vector<Json> counts;
    for (std::size_t i = from; i < events.size(); ++i) {
        if (events[i].id == JOBS_MSG_COUNT && events[i].Value().contains("total")) counts.push_back(events[i].Value());
    }
    return counts;
}

/// A test name of a case's description.
std::string TestName(std::string name) {
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
}

/// A recorder whose worker has listed jobs 1..count of `press` and follows its feed.
std::unique_ptr<JobsRecorder> Following(CouchPeer& press, int count) {
    FillJobIndex(press, kJobs, count);
    auto recorder = std::make_unique<JobsRecorder>(std::vector<std::string>{press.Host()}, true, kQuickRetry);
    EXPECT_TRUE(recorder->RunUntil([&] { return Listing(recorder->Events(), JobId(count), 0) != SIZE_MAX; }));
    // A job saved now arrives through the feed: the worker follows it.
    BulkSave(press, kJobs, {JobIndexDocument(count + 1)});
    EXPECT_TRUE(recorder->RunUntil([&] { return Listing(recorder->Events(), JobId(count + 1), 0) != SIZE_MAX; }));
    return recorder;
}

}  // namespace

TEST(JobsHostLinkTest, APressThatAnswersOnlyLaterIsTriedAgainAndListed) {
    auto press = CouchPeer::AtPort5984();
    FillJobIndex(press, kJobs, 2);
    press.Pause();
    JobsRecorder recorder({press.Host()}, true, kQuickRetry);
    const std::size_t down = recorder.WaitForEvent(JOBS_MSG_HOST_DOWN);
    EXPECT_EQ(recorder.Events()[down].text, press.Host());

    press.Resume();
    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, down);
    EXPECT_EQ(recorder.Events()[up].Value(), (Json{{"ip", press.Host()}, {"index", 0}}));
    ASSERT_TRUE(recorder.RunUntil([&] { return Listing(recorder.Events(), JobId(2), up) != SIZE_MAX; }));
    EXPECT_EQ(recorder.EventsWithId(JOBS_MSG_HOST_DOWN).size(), 1u) << "one report for the time it was down";
    EXPECT_TRUE(recorder.EventsWithId(JOBS_MSG_ERROR).empty());
}

// How a press goes away and comes back, and what the worker must do then.
struct Outage {
    const char* name;
    void (*goAway)(CouchPeer&);
    /// Brings the press back; its job index then holds jobs 1..2 (the worker had listed 1..3).
    void (*comeBack)(CouchPeer&);
    bool keptJobIndex;
};

const Outage kOutages[] = {
    {"switched off, job index kept", [](CouchPeer& press) { press.Pause(); },
     [](CouchPeer& press) {
         press.Resume();
         Json gone = GetJson(press, "/morvena-jobs/" + JobId(3));
         gone["_deleted"] = true;
         BulkSave(press, kJobs, {gone});
     },
     true},
    {"restarted with its job index made anew", [](CouchPeer& press) { press.Stop(); },
     [](CouchPeer& press) {
         press.Start();
         FillJobIndex(press, kJobs, 2);
     },
     false},
};

class JobsOutageTest : public ::testing::TestWithParam<Outage> {};

TEST_P(JobsOutageTest, ThePressIsReportedDownThenUpAndItsListFollowedAgain) {
    const Outage& outage = GetParam();
    auto press = CouchPeer::AtPort5984();
    auto recorder = Following(press, 2);
    const std::size_t before = recorder->Events().size();

    outage.goAway(press);
    const std::size_t down = recorder->WaitForEvent(JOBS_MSG_HOST_DOWN, before, 60s);
    EXPECT_EQ(recorder->Events()[down].text, press.Host());
    outage.comeBack(press);
    const std::size_t up = recorder->WaitForEvent(JOBS_MSG_HOST_UP, down, 60s);
    const Json report = recorder->Events()[up].Value();
    EXPECT_EQ(report.value("resumed", false), outage.keptJobIndex) << report.dump();

    if (outage.keptJobIndex) {
        // The feed goes on from its position: the deletion made meanwhile arrives as such.
        const std::size_t deleted = recorder->WaitForEvent(JOBS_MSG_DELETED, up);
        EXPECT_EQ(recorder->Events()[deleted].Value().at("ids"), Json::array({JobId(3)}));
        BulkSave(press, kJobs, {JobIndexDocument(4)});
        ASSERT_TRUE(recorder->RunUntil([&] { return Listing(recorder->Events(), JobId(4), up) != SIZE_MAX; }));
        EXPECT_TRUE(WholeListCounts(recorder->Events(), up).empty()) << "the whole list was read again";
    } else {
        // The whole list is read anew, and holds only what the press holds now.
        ASSERT_TRUE(recorder->RunUntil([&] { return !WholeListCounts(recorder->Events(), up).empty(); }));
        EXPECT_EQ(WholeListCounts(recorder->Events(), up).front().at("total"), 2);
        EXPECT_EQ(Listing(recorder->Events(), JobId(3), up), SIZE_MAX);
        BulkSave(press, kJobs, {JobIndexDocument(5)});
        ASSERT_TRUE(recorder->RunUntil([&] { return Listing(recorder->Events(), JobId(5), up) != SIZE_MAX; }));
    }
    EXPECT_EQ(recorder->EventsWithId(JOBS_MSG_HOST_DOWN).size(), 1u);
    EXPECT_TRUE(recorder->EventsWithId(JOBS_MSG_ERROR).empty()) << recorder->EventsWithId(JOBS_MSG_ERROR)[0].text;
}

INSTANTIATE_TEST_SUITE_P(Outages, JobsOutageTest, ::testing::ValuesIn(kOutages),
                         [](const auto& info) { return TestName(info.param.name); });

// How a press's job index is made anew (deleted and created again with other jobs, its report
// design kept as a restore brings it back), and whether the press was away meanwhile.
struct Renewal {
    const char* name;
    /// The job index is made anew once for each entry, with that many jobs.
    std::vector<int> jobCounts;
    bool duringOutage;
};

// The followed job index has reached position 13 (two design documents, 11 jobs): 30 and 40
// jobs pass it, 3, 5 and 20 (after 40) do not.
const Renewal kRenewals[] = {
    {"once with more changes", {30}, false},
    {"once with fewer changes", {3}, false},
    {"three times", {5, 40, 20}, false},
    {"once with more changes during an outage", {30}, true},
    {"once with fewer changes during an outage", {3}, true},
    {"three times during an outage", {5, 40, 20}, true},
};

/// Deletes the job index and creates it anew with `count` jobs from job `first` on and the
/// report design it had.
void MakeJobIndexAnew(CouchPeer& press, int first, int count) {
    Json report = GetJson(press, "/morvena-jobs/_design/report");
    report.erase("_rev");
    // The test server creates a database anew when a request of the worker reads it between the
    // deletion and the creation; it is deleted once more then.
    for (int attempt = 1;; ++attempt) {
        press.Send("DELETE", "/morvena-jobs");
        try {
            CreateJobIndex(press, kJobs);
            break;
        } catch (const std::exception&) {
            if (attempt == 5) throw;
        }
    }
    PutJson(press, "/morvena-jobs/_design/report", report);
    std::vector<Json> jobs;
    for (int i = first; i < first + count; ++i) jobs.push_back(JobIndexDocument(i));
    BulkSave(press, kJobs, jobs);
}

class JobsRenewalTest : public ::testing::TestWithParam<Renewal> {};

TEST_P(JobsRenewalTest, TheListHoldsExactlyTheJobsOfTheJobIndexMadeAnew) {
    const Renewal& renewal = GetParam();
    auto press = CouchPeer::AtPort5984();
    FillJobIndex(press, kJobs, 10);
    // A pause before the press is probed again that leaves time to make the job index anew.
    JobsRecorder recorder({press.Host()}, true, TJobsRetry{{50ms, 200ms}, {3s, 3s}});
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == JobIdsOf(press, kJobs); }));
    BulkSave(press, kJobs, {JobIndexDocument(11)});
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()).contains(JobId(11)); }));

    int first = 100;
    for (int count : renewal.jobCounts) {
        if (renewal.duringOutage) {
            press.Pause();
            recorder.WaitForEvent(JOBS_MSG_HOST_DOWN, recorder.Events().size(), 60s);
            press.Resume();
        }
        MakeJobIndexAnew(press, first, count);
        first += 100;
        const std::set<std::string> jobs = JobIdsOf(press, kJobs);
        ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == jobs; }, 30s))
            << jobs.size() << " jobs on the press, " << ListedJobIds(recorder.Events()).size() << " listed";
    }
    // The worker goes on following the job index it found.
    BulkSave(press, kJobs, {JobIndexDocument(first)});
    EXPECT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == JobIdsOf(press, kJobs); }));
}

INSTANTIATE_TEST_SUITE_P(Renewals, JobsRenewalTest, ::testing::ValuesIn(kRenewals),
                         [](const auto& info) { return TestName(info.param.name); });
