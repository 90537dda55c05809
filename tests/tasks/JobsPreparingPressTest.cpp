// A job-list worker whose press first builds its views, or whose set-up times out: the press is
// shown preparing and then listed whole, and a set-up that fails is tried again as a press that
// is down, never the end of the worker.

#include "tasks/JobsMessages.h"
#include "tests/support/ScriptedServer.h"
#include "tests/tasks/JobsTestSupport.h"
#include "tests/tasks/ProxiedPress.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

using namespace std::chrono_literals;
using namespace mv;
using namespace mv::test;

namespace {

/// Requests that may go without a byte far shorter than a press takes to build a view, and yet
/// as long as a test server on a loaded machine may take to answer.
TJobsTimeouts ShortRequests() {
    TJobsTimeouts timeouts;
    timeouts.requestIdleMs = 2000;
    return timeouts;
}

std::size_t CountOf(const std::vector<JobsEvent>& events, std::uint16_t id) {
    return static_cast<std::size_t>(
        std::count_if(events.begin(), events.end(), [id](const JobsEvent& event) { return event.id == id; }));
}

}  // namespace

/// A press that builds each view on its first query for longer than a request may otherwise go
/// without a byte: the first query of a view is held until the worker, having waited that long,
/// asks whether the press still answers (which it answers at once, as CouchDB does while it
/// builds a view), and only then goes to the server.
class ViewsBuiltAtLength {
public:
    std::optional<ScriptedReply> Intercept(const ProxiedPress& press, const ScriptedRequest& request) {
        std::lock_guard lock(mutex_);
        if (request.method == "GET" && request.Path() == "/") {
            ++questions_;
            asked_.notify_all();
            return ScriptedReply::Json(200, {{"couchdb", "Welcome"}});
        }
        if (request.Path().find("/_view/") == std::string::npos || !built_.insert(request.Path()).second)
            return std::nullopt;
        return ScriptedReply::MadeLater([this, &press, request, asked = questions_] {
            AwaitQuestionAfter(asked);
            return press.Forward(request);
        });
    }

    /// The views built so far, and how many of them were awaited past the read time-out.
    std::size_t Built() const {
        std::lock_guard lock(mutex_);
        return built_.size();
    }
    std::size_t AwaitedAtLength() const {
        std::lock_guard lock(mutex_);
        return awaitedAtLength_;
    }

private:
    void AwaitQuestionAfter(int asked) {
        std::unique_lock lock(mutex_);
        if (asked_.wait_for(lock, 5min, [&] { return questions_ > asked; })) ++awaitedAtLength_;
    }

    mutable std::mutex mutex_;
    std::condition_variable asked_;
    int questions_ = 0;
    std::set<std::string> built_;
    std::size_t awaitedAtLength_ = 0;
};

// Its job list, its job rows and its daily results are each built at length.
TEST(JobsPreparingPressTest, APressThatBuildsItsViewsIsPreparingThenListsEveryJob) {
    constexpr int kJobsOnPress = 2000;
    auto views = std::make_shared<ViewsBuiltAtLength>();
    ProxiedPress press([views](const ProxiedPress& proxied, const ScriptedRequest& request) {
        return views->Intercept(proxied, request);
    });
    FillJobIndex(press.Server(), kJobs, kJobsOnPress);
    JobsRecorder recorder({press.Host()}, true, {}, ShortRequests());

    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, 0, 300s);
    EXPECT_EQ(recorder.Events().front().id, JOBS_MSG_HOST_PREPARING);
    recorder.Manager().FetchDailyReport("2026-01-01", 0);
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()).size() == kJobsOnPress; }, 300s));
    recorder.WaitForEvent(JOBS_MSG_DAILY_REPORT, up, 300s);
    EXPECT_EQ(ListedJobIds(recorder.Events()), JobIdsOf(press.Server(), kJobs));
    EXPECT_EQ(CountOf(recorder.Events(), JOBS_MSG_ERROR), 0u) << recorder.EventsWithId(JOBS_MSG_ERROR)[0].text;
    EXPECT_EQ(CountOf(recorder.Events(), JOBS_MSG_HOST_DOWN), 0u);
    EXPECT_EQ(views->Built(), 3u) << "the job list, the job rows and the daily results";
    EXPECT_EQ(views->AwaitedAtLength(), views->Built());

    // The worker still serves and follows its press.
    BulkSave(press.Server(), kJobs, {JobIndexDocument(kJobsOnPress + 1)});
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

// The count of the set-up is not answered the first time: a slow press is neither down nor
// broken, so nothing is told; it is prepared again after the pause and then listed.
TEST(JobsPreparingPressTest, ASetUpThatTimesOutIsTriedAgainAndThenListed) {
    auto countQueries = std::make_shared<std::atomic<int>>(0);
    auto press = OneJobPress([countQueries](const ScriptedRequest& request) -> std::optional<ScriptedReply> {
        if (!request.Path().ends_with("/_view/timestamp") || request.target.find("limit=") != std::string::npos)
            return std::nullopt;
        auto reply = ScriptedReply::Json(200, {{"rows", Json::array({{{"id", "job-1"}, {"key", "k"}}})}});
        return countQueries->fetch_add(1) == 0 ? reply.After(10min) : reply;
    });
    TJobsTimeouts timeouts = ShortRequests();
    timeouts.viewFirstByteMs = timeouts.requestIdleMs;
    JobsRecorder recorder({press->Host()}, true, kQuickRetry, timeouts);

    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, 0, 60s);
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == std::set<std::string>{"job-1"}; }));
    EXPECT_EQ(countQueries->load(), 2);
    EXPECT_EQ(recorder.Events()[up].Value(), (Json{{"ip", press->Host()}, {"index", 0}}));
    EXPECT_EQ(CountOf(recorder.Events(), JOBS_MSG_HOST_PREPARING), 2u);
    for (const auto id : {JOBS_MSG_HOST_UNUSABLE, JOBS_MSG_HOST_DOWN, JOBS_MSG_ERROR})
        EXPECT_EQ(CountOf(recorder.Events(), id), 0u) << id;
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
    JobsRecorder recorder({press->Host()}, false, kQuickRetry, ShortRequests());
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
    JobsRecorder recorder({press->Host()}, true, kQuickRetry, ShortRequests());
    const std::size_t up = recorder.WaitForEvent(JOBS_MSG_HOST_UP, 0, 60s);
    ASSERT_TRUE(recorder.RunUntil([&] { return ListedJobIds(recorder.Events()) == std::set<std::string>{"job-1"}; }));

    armed->store(true);
    recorder.WaitForEvent(JOBS_MSG_HOST_DOWN, up, 60s);
    EXPECT_TRUE(halted->load()) << "the press stopped in the middle of a check";
}
