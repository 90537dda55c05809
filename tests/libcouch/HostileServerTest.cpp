// The maintenance library against a local server that means harm: a refusal that echoes the
// request with its credentials, and a write answered with a redirect to another server.

#include "LibraryCaller.h"

#include "tests/support/ScriptedServer.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mv::test {
namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

TEST(MVCouchHostileServerTest, AnErrorAnswerKeepsTheAccountOutWhateverTheServerEchoes) {
    ScriptedServer server;
    PointLibraryAt(server.Url(), UnreachableUrl());
    TempDir folder("mvcouch-hostile");
    WriteFile(folder.Path() / "docs.json", R"([{"_id":"a"}])");
    server.SetHandler([](const ScriptedRequest& request) {
        if (request.method == "HEAD") return ScriptedReply::Json(200, {{"db_name", "imports"}});
        return couch_replies::Forbidden(request.Echo());
    });
    // The echoed lines make the answer a text of several lines.
    std::string answer;
    for (const auto& line :
         CallExport("AddOrReplaceDocuments", {"imports", folder.Path().string(), "0", "0", "docs.json"}))
        answer += line + "\n";
    ASSERT_EQ(server.RequestCount(), 2u);
    const std::string sent = server.Requests().back().Header("Authorization");
    ASSERT_THAT(sent, StartsWith("Basic "));
    EXPECT_THAT(answer, StartsWith("text:error_Error reading existing revisions: POST /imports/_all_docs"));
    EXPECT_THAT(answer, HasSubstr("*****"));
    EXPECT_THAT(answer, Not(HasSubstr(sent.substr(6))));
    EXPECT_THAT(answer, Not(HasSubstr(kLibraryPassword)));
}

TEST(MVCouchHostileServerTest, AWriteIsNeverSentToTheServerARedirectNames) {
    ScriptedServer server;
    ScriptedServer elsewhere("127.0.0.2", 0);
    PointLibraryAt(server.Url(), UnreachableUrl());
    server.SetHandler([&](const ScriptedRequest&) {
        return ScriptedReply::Json(307, {{"moved", true}})
            .WithHeader("Location", elsewhere.Url() + "/jobs/_revs_limit");
    });
    EXPECT_EQ(CallExportOnce("SetRevsLimit", {"jobs", "10"}), "bool:0");
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_EQ(elsewhere.RequestCount(), 0u) << "neither the write nor the account went to another server";
}

}  // namespace
}  // namespace mv::test
