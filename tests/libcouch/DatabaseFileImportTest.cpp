// Bringing a database file into the server: with a node-local interface (scripted servers for
// the clustered and the node-local port), without one, and with the server stopped.

#include "LibraryCaller.h"

#include "tests/support/ScriptedServer.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

namespace mv::test {
namespace {

namespace replies = couch_replies;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

/// Answers by "METHOD /target"; anything else 404.
ScriptedServer::Handler Routes(std::map<std::string, std::function<ScriptedReply()>> routes) {
    return [routes = std::move(routes)](const ScriptedRequest& request) {
        auto route = routes.find(request.method + " " + request.target);
        return route != routes.end() ? route->second() : replies::NotFound();
    };
}

ScriptedReply Ok() { return ScriptedReply::Json(200, {{"ok", true}}); }
ScriptedReply Welcome() { return ScriptedReply::Json(200, {{"couchdb", "Welcome"}}); }

std::vector<ScriptedRequest> RequestsTo(const ScriptedServer& server, const std::string& method) {
    std::vector<ScriptedRequest> matching;
    for (auto& request : server.Requests())
        if (request.method == method) matching.push_back(request);
    return matching;
}

class DatabaseFileImportTest : public testing::Test {
protected:
    DatabaseFileImportTest() {
        std::filesystem::create_directories(dataFolder);
        WriteFile(sourceFile, "couch file bytes");
    }

    std::string Bring(bool forceOverwrite, const std::string& file = {}) {
        return CallExportOnce("BringCouchFileTo5984", {file.empty() ? sourceFile.string() : file, dataFolder.string(),
                                                       forceOverwrite ? "1" : "0"});
    }
    bool Copied() const { return std::filesystem::exists(dataFolder / "jobs.couch"); }

    TempDir temp{"mvcouch-file"};
    std::filesystem::path sourceFile = temp.Path() / "jobs.couch";
    std::filesystem::path dataFolder = temp.Path() / "data";
};

class WithNodeLocalTest : public DatabaseFileImportTest {
protected:
    void SetUp() override { PointLibraryAt(clustered.Url(), nodeLocal.Url()); }
    std::string Address(const ScriptedServer& server) const {
        return "http://mv-admin:p%40ss%3Aw%2Frd@127.0.0.1:" + std::to_string(server.Port()) + "/jobs";
    }
    ScriptedServer clustered;
    ScriptedServer nodeLocal;
};

TEST_F(WithNodeLocalTest, AnExistingDatabaseIsSkippedWithoutReplication) {
    nodeLocal.SetHandler(Routes({{"GET /", Welcome}}));
    clustered.SetHandler(Routes({{"HEAD /jobs", Ok}}));
    EXPECT_EQ(Bring(false), "text:skip");
    EXPECT_TRUE(RequestsTo(nodeLocal, "POST").empty());
    EXPECT_FALSE(Copied());
}

TEST_F(WithNodeLocalTest, RefusedReplicationsAreTriedTwentyTimesThenReported) {
    nodeLocal.SetHandler(Routes({{"GET /", Welcome}, {"POST /_replicate", [] { return replies::ServerError(); }}}));
    std::string answer = Bring(false);
    EXPECT_EQ(answer, "text:error_Replication for jobs did not complete successfully");
    EXPECT_FALSE(Copied()) << "without force the node-local database is replicated as it is";

    auto posts = RequestsTo(nodeLocal, "POST");
    ASSERT_EQ(posts.size(), 40u) << "a cancelling post and one attempt, twenty times";
    nlohmann::ordered_json attempt = {
        {"source", Address(nodeLocal)}, {"target", Address(clustered)}, {"continuous", false}, {"create_target", true}};
    nlohmann::ordered_json cancel = attempt;
    cancel["cancel"] = true;
    for (size_t i = 0; i < posts.size(); i += 2) {
        EXPECT_EQ(posts[i].Json(), cancel);
        EXPECT_EQ(posts[i + 1].Json(), attempt);
    }
}

TEST_F(WithNodeLocalTest, ForceOverwriteDeletesBothDatabasesCopiesAndReplicates) {
    nodeLocal.SetHandler(Routes({{"GET /", Welcome}, {"DELETE /jobs", Ok}, {"POST /_replicate", Ok}}));
    clustered.SetHandler(Routes({{"HEAD /jobs", Ok}, {"DELETE /jobs", Ok}}));
    EXPECT_EQ(Bring(true), "text:ok");
    EXPECT_EQ(ReadFile(dataFolder / "jobs.couch"), "couch file bytes");
    EXPECT_EQ(RequestsTo(nodeLocal, "DELETE").size(), 1u);
    EXPECT_EQ(RequestsTo(clustered, "DELETE").size(), 1u);
    EXPECT_EQ(RequestsTo(nodeLocal, "POST").size(), 2u) << "the first attempt succeeds";
}

class WithoutNodeLocalTest : public DatabaseFileImportTest {
protected:
    void SetUp() override { PointLibraryAt(clustered.Url(), UnreachableUrl()); }
    ScriptedServer clustered;
};

TEST_F(WithoutNodeLocalTest, TheFileIsCopiedOnceAndThenSkipped) {
    clustered.SetHandler(Routes({{"HEAD /jobs", [] { return replies::NotFound(); }}}));
    EXPECT_EQ(Bring(false), "text:ok");
    EXPECT_EQ(ReadFile(dataFolder / "jobs.couch"), "couch file bytes");

    clustered.SetHandler(Routes({{"HEAD /jobs", Ok}}));
    EXPECT_EQ(Bring(false), "text:skip");
}

TEST_F(WithoutNodeLocalTest, ACopyNeverOverwritesAFileLeftInTheDataFolder) {
    clustered.SetHandler(Routes({{"HEAD /jobs", Ok}, {"DELETE /jobs", Ok}}));
    WriteFile(dataFolder / "jobs.couch", "old bytes");
    std::string answer = Bring(true);
    EXPECT_THAT(answer, StartsWith("text:error_"));
    EXPECT_THAT(answer, HasSubstr("exists"));
    EXPECT_EQ(ReadFile(dataFolder / "jobs.couch"), "old bytes");
    EXPECT_EQ(RequestsTo(clustered, "DELETE").size(), 1u);
}

TEST_F(WithoutNodeLocalTest, AnEmptyDataFolderIsRefusedBeforeAnythingIsDeleted) {
    clustered.SetHandler(Routes({{"HEAD /jobs", [] { return replies::NotFound(); }}, {"DELETE /jobs", Ok}}));
    for (const char* force : {"0", "1"}) {
        EXPECT_THAT(CallExportOnce("BringCouchFileTo5984", {sourceFile.string(), "", force}), StartsWith("text:error_"))
            << force;
    }
    EXPECT_TRUE(clustered.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists("/jobs.couch"));
}

TEST(StoppedServerFileImportTest, AStoppedServerReadsAsNoNodeLocalAndNoDatabase) {
    PointLibraryAt(UnreachableUrl(), UnreachableUrl());
    TempDir temp("mvcouch-file");
    std::filesystem::create_directories(temp.Path() / "data");
    WriteFile(temp.Path() / "spots.couch", "bytes");
    EXPECT_EQ(CallExportOnce("BringCouchFileTo5984",
                             {(temp.Path() / "spots.couch").string(), (temp.Path() / "data/").string(), "0"}),
              "text:ok");
    EXPECT_TRUE(std::filesystem::exists(temp.Path() / "data" / "spots.couch"));

    std::string missing = CallExportOnce(
        "BringCouchFileTo5984", {(temp.Path() / "missing.couch").string(), (temp.Path() / "data").string(), "0"});
    EXPECT_THAT(missing, StartsWith("text:error_"));
    EXPECT_THAT(missing, Not(HasSubstr(kLibraryPassword)));
}

}  // namespace
}  // namespace mv::test
