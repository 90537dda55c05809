// The revision limit and the single-node setup against a scripted server.

#include "LibraryCaller.h"

#include "tests/support/ScriptedServer.h"

#include <gtest/gtest.h>

namespace mv::test {
namespace {

namespace replies = couch_replies;

class ServerSetupTest : public testing::Test {
protected:
    void SetUp() override { PointLibraryAt(server.Url(), UnreachableUrl()); }
    ScriptedServer server;
};

TEST_F(ServerSetupTest, SetRevsLimitPutsTheNumberAndAnswersTheReplysOk) {
    struct Case {
        ScriptedReply reply;
        std::string answer;
    } cases[] = {
        {ScriptedReply::Json(200, {{"ok", true}}), "bool:1"},
        {ScriptedReply::Json(200, nlohmann::ordered_json::object()), "bool:0"},
        {replies::NotFound(), "bool:0"},
        {replies::Unauthorized(), "bool:0"},
        {replies::ServerError(), "bool:0"},
        {replies::NotJson(), "bool:0"},
    };
    for (auto& c : cases) {
        server.ClearRequests();
        server.Enqueue(c.reply);
        EXPECT_EQ(CallExportOnce("SetRevsLimit", {"jobs", "10"}), c.answer) << c.reply.status << " " << c.reply.body;
        ASSERT_EQ(server.RequestCount(), 1u) << "no retry after any answer";
        auto request = server.Requests().front();
        EXPECT_EQ(request.method, "PUT");
        EXPECT_EQ(request.target, "/jobs/_revs_limit");
        EXPECT_EQ(request.body, "10");
        EXPECT_EQ(request.Header("Authorization").rfind("Basic ", 0), 0u);
    }
}

TEST_F(ServerSetupTest, EnableSingleNodeAsksFirstAndPostsTheSetupOnlyWhenNeeded) {
    server.Enqueue(ScriptedReply::Json(200, {{"state", "single_node_enabled"}}));
    EXPECT_EQ(CallExportOnce("EnableSingleNode", {"root", "pw"}), "bool:1");
    ASSERT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(server.Requests()[0].method, "GET");
    EXPECT_EQ(server.Requests()[0].target, "/_cluster_setup");

    struct Case {
        ScriptedReply setupReply;
        std::string answer;
    } cases[] = {
        {ScriptedReply::Json(201, {{"ok", true}}), "bool:1"},
        {ScriptedReply::Json(201, {{"ok", false}}), "bool:0"},
        {replies::BadRequest(), "bool:0"},
        {replies::ServerError(), "bool:0"},
    };
    for (auto& c : cases) {
        server.ClearRequests();
        server.Enqueue({ScriptedReply::Json(200, {{"state", "cluster_disabled"}}), c.setupReply});
        EXPECT_EQ(CallExportOnce("EnableSingleNode", {"root", "pw \"1\""}), c.answer);
        ASSERT_EQ(server.RequestCount(), 2u);
        auto setup = server.Requests()[1];
        EXPECT_EQ(setup.method, "POST");
        EXPECT_EQ(setup.target, "/_cluster_setup");
        EXPECT_EQ(
            setup.body,
            R"({"action":"enable_single_node","bind_address":"0.0.0.0","username":"root","password":"pw \"1\""})");
    }
}

}  // namespace
}  // namespace mv::test
