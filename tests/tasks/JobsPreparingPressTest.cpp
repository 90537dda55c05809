// A job-list worker whose press first builds its views, or whose set-up times out: the press is
// shown preparing and then listed whole, and a set-up that fails is tried again as a press that
// is down, never the end of the worker.

#include "tasks/JobsMessages.h"
#include "tests/support/ScriptedServer.h"
#include "tests/tasks/JobsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using namespace mv;
using namespace mv::test;

namespace {

/// Requests that go without a byte far shorter than the press takes to build a view.
TJobsTimeouts ImpatientRequests() {
    TJobsTimeouts timeouts;
    timeouts.requestIdleMs = 300;
    return timeouts;
}

std::size_t CountOf(const std::vector<JobsEvent>& events, std::uint16_t id) {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [id](const JobsEvent& event) { return event.id == id; }));
}

}  // namespace

// The press builds each view on its first query (its job list, its job rows, its daily results):
// seconds for these jobs, far beyond the time a request may otherwise go without a byte.
TEST(JobsPreparingPressTest, APressThatBuildsItsViewsIsPreparingThenListsEveryJob) {
    constexpr int kJobsOnPress = 2000;
    auto press = CouchPeer::AtPort5984();
    FillJobIndex(press, kJobs, kJobsOnPress);
    JobsRecorder recorder({press.Host()}, true, {}, ImpatientRequests());

    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, 0, 300s);
    EXPECT_EQ(recorder.Events().front().id, JOBS_MSG_HOST_PREPARING);
    recorder.Manager().FetchDailyReport("2026-01-01", 0);
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()).size() == kJobsOnPress; }, 300s));
    recorder.WaitForEvent(JOBS_MSG_DAILY_REPORT, up, 300s);
    EXPECT_EQ(ListedJobIds(recorder.Events()), JobIdsOf(press, kJobs));
    EXPECT_EQ(CountOf(recorder.Events(), JOBS_MSG_ERROR), 0u) << recorder.EventsWithId(JOBS_MSG_ERROR)[0].text;
    EXPECT_EQ(CountOf(recorder.Events(), JOBS_MSG_HOST_DOWN), 0u);

    // The worker still serves and follows its press.
    BulkSave(press, kJobs, {JobIndexDocument(kJobsOnPress + 1)});
    EXPECT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()).contains(JobId(kJobsOnPress + 1)); }));
}

/// A press of one job whose requests are answered by `special` first, when it has an answer.
using SpecialReply = std::function<std::optional<ScriptedReply>(const ScriptedRequest&)>;
std::unique_ptr<ScriptedServer> OneJobPress(SpecialReply special) {
    auto press = ScriptedServer::AtPort5984();
    press->SetHandler([special](const ScriptedRequest& request) {
        if (auto reply = special(request)) return *reply;
        const std::string path = request.Path();
        if (path == "/morvena-jobs-report") return couch_replies::NotFound();
        if (request.method == "HEAD" || path == "/") return ScriptedReply::Json(200, {{"couchdb", "Welcome"}});
        if (path == "/morvena-jobs") return ScriptedReply::Json(200, {{"update_seq", 1}});
        if (path == "/morvena-jobs/job-1") return ScriptedReply::Json(200, {{"_id", "job-1"}, {"sheets", {1}}});
        if (path.ends_with("/_view/timestamp"))
            return ScriptedReply::Json(200, {{"rows", Json::array({{{"id", "job-1"}, {"key", "k"}}})}});
        if (path.ends_with("/_view/joblist") && request.method == "GET")
            return ScriptedReply::Json(200, {{"total_rows", 1}, {"rows", Json::array()}});
        if (path.ends_with("/_view/joblist")) {
            return ScriptedReply::Json(
                200, {{"rows", Json::array({{{"id", "job-1"}, {"key", "job-1"}, {"value", Json::object()}}})}});
        }
        if (path.ends_with("/_view/daily-results")) return ScriptedReply::Json(200, {{"rows", Json::array()}});
        if (path.ends_with("/_changes")) return ScriptedReply::Json(200, {{"results", Json::array()}, {"last_seq", 1}});
        if (path.find("_design") != std::string::npos) return ScriptedReply::Json(200, LaterReportDesign());
        return couch_replies::NotFound();
    });
    return press;
}

// The count of the set-up gets no byte within its limit the first time: the press is told as one
// that answers but cannot be read, tried again after the pause, and then listed.
TEST(JobsPreparingPressTest, ASetUpThatTimesOutIsTriedAgainAndThenListed) {
    auto countQueries = std::make_shared<std::atomic<int>>(0);
    auto press = OneJobPress([countQueries](const ScriptedRequest& request) -> std::optional<ScriptedReply> {
        if (!request.Path().ends_with("/_view/timestamp") || request.target.find("limit=") != std::string::npos)
            return std::nullopt;
        auto reply = ScriptedReply::Json(200, {{"rows", Json::array({{{"id", "job-1"}, {"key", "k"}}})}});
        return countQueries->fetch_add(1) == 0 ? reply.After(1500ms) : reply;
    });
    TJobsTimeouts timeouts = ImpatientRequests();
    timeouts.viewFirstByteMs = 300;
    JobsRecorder recorder({press->Host()}, true, kQuickRetry, timeouts);

    const std::size_t down = recorder.WaitForEvent(JOBS_MSG_HOST_UNUSABLE, 0, 60s);
    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, down, 60s);
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == std::set<std::string>{"job-1"}; }));
    EXPECT_EQ(countQueries->load(), 2);
    EXPECT_EQ(recorder.Events()[up].Value(), (Json{{"ip", press->Host()}, {"index", 0}}));
    const auto errors = recorder.EventsWithId(JOBS_MSG_HOST_UNUSABLE);
    ASSERT_EQ(errors.size(), 1u) << "told once";
    EXPECT_EQ(errors[0].Value().at("reason"), "Error initializing databases: Read timed out.");
    recorder.Manager().GetJobSheets("job-1", 0);
    recorder.WaitForEvent(JOBS_MSG_SHEETS, up);
}

// Daily results that fail are asked again after the pause until they come; the failure is told once.
TEST(JobsPreparingPressTest, DailyResultsAreAskedAgainUntilTheyCome) {
    auto dailyQueries = std::make_shared<std::atomic<int>>(0);
    auto press = OneJobPress([dailyQueries](const ScriptedRequest& request) -> std::optional<ScriptedReply> {
        // Four refusals: two requests, each sent once more after a server error.
        if (!request.Path().ends_with("/_view/daily-results") || dailyQueries->fetch_add(1) >= 4) return std::nullopt;
        return ScriptedReply::Json(500, {{"error", "unknown_error"}, {"reason", "busy"}});
    });
    JobsRecorder recorder({press->Host()}, false, kQuickRetry, ImpatientRequests());
    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, 0, 60s);
    recorder.Manager().FetchDailyReport("2026-01-01", 0);
    const std::size_t daily = recorder.WaitForEvent(JOBS_MSG_DAILY_REPORT, up);
    EXPECT_EQ(recorder.Events()[daily].Value().at("data"), Json::array());
    const auto errors = recorder.EventsWithId(JOBS_MSG_ERROR);
    ASSERT_EQ(errors.size(), 1u) << "told once";
    EXPECT_TRUE(errors[0].text.starts_with("Error getting daily results: ")) << errors[0].text;
}

// The press stops answering while the worker checks its job index, after the list was read: the
// check waits no longer than any request, and the press is reported down.
TEST(JobsPreparingPressTest, APressThatStopsInTheMiddleOfACheckIsReportedDown) {
    auto armed = std::make_shared<std::atomic<bool>>(false);
    auto halted = std::make_shared<std::atomic<bool>>(false);
    auto press = OneJobPress([armed, halted](const ScriptedRequest& request) -> std::optional<ScriptedReply> {
        const bool countQuery = request.Path().ends_with("/_view/joblist") && request.method == "GET";
        if (armed->load() && countQuery) halted->store(true);
        if (!halted->load()) return std::nullopt;
        return ScriptedReply::Json(200, {{"ok", true}}).After(10min);
    });
    JobsRecorder recorder({press->Host()}, true, kQuickRetry, ImpatientRequests());
    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, 0, 60s);
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == std::set<std::string>{"job-1"}; }));

    armed->store(true);
    recorder.WaitForEvent(JOBS_MSG_HOST_DOWN, up, 60s);
    EXPECT_TRUE(halted->load()) << "the press stopped in the middle of a check";
}
