// A job-list worker whose press refuses a read while the worker follows it. A busy or restarting
// server's refusal is a read made again after the pause: the rows stay, and the job list is
// neither dropped nor read whole again. Only a job index that is not found, or a position the
// feed took before that the server no longer knows, has the list read whole again.

#include "tasks/JobsMessages.h"
#include "tests/tasks/JobsTestSupport.h"
#include "tests/tasks/ProxiedPress.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>

using namespace std::chrono_literals;
using namespace mv;
using namespace mv::test;

namespace {

// A read that the press refuses while the worker follows it.
struct Refusal {
    const char* name;
    /// The path of the GET refused: the feed or one of the checks of the job index.
    const char* path;
    int status;
    const char* error;
    /// Refusals in a row: the client sends a read that got a 500 once more.
    int times;
    /// Whether the refusal says that the job index may have been made anew.
    bool readWhole;
};

const Refusal kRefusals[] = {
    {"feed_busy", "/morvena-jobs/_changes", 503, "service_unavailable", 1, false},
    {"feed_all_dbs_active", "/morvena-jobs/_changes", 500, "all_dbs_active", 1, false},
    {"feed_too_many_requests", "/morvena-jobs/_changes", 429, "too_many_requests", 1, false},
    {"feed_request_timeout", "/morvena-jobs/_changes", 408, "request_timeout", 1, false},
    {"database_check_busy", "/morvena-jobs", 503, "service_unavailable", 1, false},
    {"mark_check_all_dbs_active", "/morvena-jobs/_local/morvena-report-instance", 500, "all_dbs_active", 2, false},
    {"count_check_too_many_requests", "/morvena-jobs/_design/report/_view/joblist", 429, "too_many_requests", 1, false},
    {"feed_position_unknown", "/morvena-jobs/_changes", 400, "bad_request", 1, true},
    {"feed_job_index_not_found", "/morvena-jobs/_changes", 404, "not_found", 1, true},
    {"database_check_not_found", "/morvena-jobs", 404, "not_found", 1, true},
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

/// Page requests of whole lists that reached the press.
std::size_t WholeListPages(const ProxiedPress& press) {
    const auto requests = press.Requests();
    return static_cast<std::size_t>(std::count_if(requests.begin(), requests.end(), [](const ScriptedRequest& r) {
        return r.Path().ends_with("/_view/timestamp") && r.target.find("descending=true") != std::string::npos;
    }));
}

class JobsBusyPressTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(JobsBusyPressTest, OnlyAJobIndexOrPositionThatIsGoneHasTheListReadWholeAgain) {
    const Refusal refusal = GetParam();
    auto armed = std::make_shared<std::atomic<bool>>(false);
    auto refused = std::make_shared<std::atomic<int>>(0);
    ProxiedPress press(
        [refusal, armed, refused](const ProxiedPress&, const ScriptedRequest& request) -> std::optional<ScriptedReply> {
            if (!armed->load() || request.method != "GET" || request.Path() != refusal.path) return std::nullopt;
            if (refused->load() == refusal.times) return std::nullopt;
            refused->fetch_add(1);
            return couch_replies::Error(refusal.status, refusal.error, "The server is busy");
        });
    FillJobIndex(press.Server(), kJobs, 3);
    JobsRecorder recorder({press.Host()}, true, kQuickRetry);
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == JobIdsOf(press.Server(), kJobs); }));
    // The feed is followed from the list's position before the press refuses.
    BulkSave(press.Server(), kJobs, {JobIndexDocument(4)});
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()).contains(JobId(4)); }));

    armed->store(true);
    ASSERT_TRUE(recorder.RunUntil([&] { return refused->load() == refusal.times; }, 60s));
    BulkSave(press.Server(), kJobs, {JobIndexDocument(5)});
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == JobIdsOf(press.Server(), kJobs); }));

    const std::size_t wholeReads = refusal.readWhole ? 2 : 1;
    EXPECT_EQ(WholeListPages(press), wholeReads);
    EXPECT_EQ(recorder.EventsWithId(JOBS_MSG_HOST_PREPARING).size(), wholeReads);
    EXPECT_EQ(recorder.EventsWithId(JOBS_MSG_HOST_UP).size(), wholeReads);
    EXPECT_TRUE(recorder.EventsWithId(JOBS_MSG_HOST_DOWN).empty());
    const auto errors = recorder.EventsWithId(JOBS_MSG_ERROR);
    if (refusal.readWhole) {
        EXPECT_TRUE(errors.empty()) << errors[0].text;
    } else {
        ASSERT_EQ(errors.size(), 1u) << "the refusal is told once";
        EXPECT_TRUE(errors[0].text.starts_with("Error getting jobs: ")) << errors[0].text;
    }
}

INSTANTIATE_TEST_SUITE_P(Refusals, JobsBusyPressTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
