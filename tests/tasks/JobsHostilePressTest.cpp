// A job-list worker whose press answers with harm (a job list or a changes feed without end, an
// error that echoes the request with its credentials): the press is reported, nothing the
// account holds reaches the message, and the worker goes on serving.

#include "tasks/JobsMessages.h"
#include "tests/couchdb/CouchTestAccount.h"
#include "tests/support/ScriptedServer.h"
#include "tests/tasks/JobsTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace std::chrono_literals;
using namespace mv;
using namespace mv::test;

namespace {

using testing::HasSubstr;
using testing::Not;

using ReplyTo = std::function<ScriptedReply(const ScriptedRequest&)>;

/// A press with a job index of one job whose whole-list page and changes feed answer as told.
std::unique_ptr<ScriptedServer> HostilePress(ReplyTo page, ReplyTo feed) {
    auto press = ScriptedServer::AtPort5984();
    press->SetHandler([page, feed](const ScriptedRequest& request) {
        const std::string path = request.Path();
        if (path == "/morvena-jobs-report") return couch_replies::NotFound();
        if (request.method == "HEAD" || path == "/") return ScriptedReply::Json(200, {{"couchdb", "Welcome"}});
        if (path.ends_with("/_view/timestamp")) {
            if (request.target.find("limit=") != std::string::npos) return page(request);
            return ScriptedReply::Json(200, {{"rows", Json::array({{{"id", "job-1"}, {"key", "k"}}})}});
        }
        if (path.ends_with("/_view/joblist") && request.method == "GET")
            return ScriptedReply::Json(200, {{"total_rows", 0}, {"rows", Json::array()}});
        if (path.ends_with("/_changes")) return feed(request);
        if (path.find("_design") != std::string::npos) return ScriptedReply::Json(200, LaterReportDesign());
        if (path == "/morvena-jobs") return ScriptedReply::Json(200, {{"update_seq", "1-a"}});
        if (path == "/morvena-jobs/job-1") return ScriptedReply::Json(200, {{"_id", "job-1"}, {"sheets", {1}}});
        return couch_replies::NotFound();
    });
    return press;
}

ScriptedReply WithoutEnd(const ScriptedRequest&) {
    return ScriptedReply::Streamed(200, std::string(64 * 1024, ' '), 0);
}

/// Sends the test account for the test's length; the other tests of the binary send none.
class JobsHostilePressTest : public testing::Test {
protected:
    void SetUp() override { UseTestAccount(); }
    void TearDown() override {
        for (const char* name : {"MORVENA_COUCH_USER", "MORVENA_COUCH_PASSWORD", "MORVENA_DEFAULT_USER_PASSWORD"})
            unsetenv(name);
    }
};

/// Waits for the next error after `from`; answers its position.
std::size_t NextError(JobsRecorder& recorder, std::size_t from) {
    return recorder.WaitForEvent(JOBS_MSG_ERROR, from, 60s);
}

TEST_F(JobsHostilePressTest, RepliesWithoutEndAreReportedAsTooLargeAndTheWorkerGoesOn) {
    // The first whole-list page streams without end; the list is read again and then followed.
    auto pages = std::make_shared<std::atomic<int>>(0);
    auto press = HostilePress(
        [pages](const ScriptedRequest& request) {
            if (pages->fetch_add(1) == 0) return WithoutEnd(request);
            return ScriptedReply::Json(200, {{"rows", Json::array({{{"id", "job-1"}, {"key", "k"}}})}});
        },
        WithoutEnd);
    JobsRecorder recorder({press->Host()});
    const std::size_t pageError = NextError(recorder, 0);
    EXPECT_EQ(recorder.Events()[pageError].text, "Error getting jobs: Reply too large");
    const std::size_t feedError = NextError(recorder, pageError + 1);
    EXPECT_EQ(recorder.Events()[feedError].text, "Error getting jobs: Reply too large");
    EXPECT_EQ(pages->load(), 2) << "the list was read again once";

    recorder.Manager().GetJobSheets("job-1", 0);
    const std::size_t sheets = recorder.WaitForEvent(JOBS_MSG_SHEETS, feedError, 60s);
    EXPECT_EQ(recorder.Events()[sheets].Value(), Json::array({1})) << "the worker still serves its press";
}

TEST_F(JobsHostilePressTest, AFeedErrorThatEchoesTheRequestIsReportedWithoutTheCredentials) {
    const auto echo = [](const ScriptedRequest& request) { return ScriptedReply::Text(500, request.Echo()); };
    auto press = HostilePress(
        [](const ScriptedRequest&) {
            return ScriptedReply::Json(200, {{"rows", Json::array()}});
        },
        echo);
    JobsRecorder recorder({press->Host()});
    const std::size_t error = NextError(recorder, 0);
    const std::string& message = recorder.Events()[error].text;
    EXPECT_THAT(message, HasSubstr("Error getting jobs: GET /morvena-jobs/_changes?"));
    EXPECT_THAT(message, HasSubstr("Authorization: *****"));
    EXPECT_THAT(message, Not(HasSubstr(Base64(std::string(kCouchUser) + ":" + kCouchPassword))));
    EXPECT_THAT(message, Not(HasSubstr(kCouchPassword)));
}

}  // namespace
