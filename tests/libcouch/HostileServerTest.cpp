// The maintenance library against a local server that means harm: a refusal that echoes the
// request with its credentials, and a write answered with a redirect to another server.

#include "LibraryCaller.h"

#include "tests/support/ScriptedServer.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

// A short or common password stands in many texts as an ordinary word: an answer that quotes
// server words holding it gives a fixed text in their place, never the words with gaps; the
// library's own texts (a file that cannot be copied) and server words without it read exactly
// as with a password that stands nowhere.
TEST(MVCouchHostileServerTest, AShortOrCommonPasswordIsNeverSpelledOutByGaps) {
    ScriptedServer server;
    PointLibraryAt(server.Url(), UnreachableUrl());
    TempDir folder("mvcouch-passwords");
    WriteFile(folder.Path() / "docs.json", R"([{"_id":"a"}])");
    std::filesystem::create_directories(folder.Path() / "data");
    const std::vector<std::string> importArguments = {"imports", folder.Path().string(), "0", "0", "docs.json"};
    const std::string revisionsFailed = "text:error_Error reading existing revisions: ";
    struct Case {
        const char* name;
        ScriptedReply refusal;
        const char* withheld;
    };
    const Case cases[] = {
        {"forbidden reason", couch_replies::Forbidden(),
         "Access forbidden (the server's words are withheld: they held a password)"},
        {"status error", couch_replies::ServerError(),
         "HTTP status 500 (the server's words are withheld: they held a password)"},
    };
    const auto importWith = [&](const std::string& password, const ScriptedReply& refusal) {
        setenv("MORVENA_COUCH_PASSWORD", password.c_str(), 1);
        server.SetHandler([&](const ScriptedRequest& request) {
            if (request.method == "HEAD") return ScriptedReply::Json(200, {{"db_name", "imports"}});
            return refusal;
        });
        return CallExportOnce("AddOrReplaceDocuments", importArguments);
    };
    const auto copyWith = [&](const std::string& password) {
        setenv("MORVENA_COUCH_PASSWORD", password.c_str(), 1);
        server.SetHandler([](const ScriptedRequest&) { return couch_replies::NotFound(); });
        return CallExportOnce("BringCouchFileTo5984", {(folder.Path() / "missing-file.couch").string(),
                                                       (folder.Path() / "data").string(), "0"});
    };
    const std::string unseen = "Qx7-unseen-9Zk";
    const std::string copyFailed = copyWith(unseen);
    ASSERT_THAT(copyFailed, StartsWith("text:error_filesystem error: "));
    for (const char* password : {"e", "no", "file", "500", "error"}) {
        SCOPED_TRACE(password);
        EXPECT_EQ(copyWith(password), copyFailed);
        for (const auto& [name, refusal, withheld] : cases) {
            SCOPED_TRACE(name);
            const std::string plain = importWith(unseen, refusal);
            ASSERT_THAT(plain, StartsWith(revisionsFailed));
            const bool holds = plain.find(password, revisionsFailed.size()) != std::string::npos;
            EXPECT_EQ(importWith(password, refusal), holds ? revisionsFailed + withheld : plain);
        }
    }
    setenv("MORVENA_COUCH_PASSWORD", kLibraryPassword, 1);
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
