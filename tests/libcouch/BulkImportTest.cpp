// Bulk import and merge of documents from JSON files into a pouchdb-server database.

#include "LibraryCaller.h"

#include "tests/support/ScriptedServer.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace mv::test {
namespace {

using Json = nlohmann::ordered_json;
using testing::HasSubstr;
using testing::StartsWith;

class BulkImportTest : public testing::Test {
protected:
    void SetUp() override {
        PointLibraryAtPeer();
        LibraryPeer().DeleteAllDatabases();
        ASSERT_EQ(LibraryPeer().Send("PUT", "/imports").status, 201);
    }

    void File(const std::string& name, const Json& content) { WriteFile(folder.Path() / name, content.dump()); }
    /// Stores a document; answers its revision.
    std::string Store(const Json& doc) {
        auto reply = LibraryPeer().Send("POST", "/imports", doc.dump());
        return Json::parse(reply.body).value("rev", "");
    }
    Json Stored(const std::string& id, const std::string& db = "imports") {
        auto reply = LibraryPeer().Send("GET", "/" + db + "/" + id);
        return reply.status == 200 ? Json::parse(reply.body) : Json();
    }
    std::string Import(std::vector<std::string> files, bool fullOverwrite, bool mergeNewFields,
                       const std::string& db = "imports") {
        std::vector<std::string> arguments = {db, folder.Path().string(), fullOverwrite ? "1" : "0",
                                              mergeNewFields ? "1" : "0"};
        arguments.insert(arguments.end(), files.begin(), files.end());
        return CallExportOnce("AddOrReplaceDocuments", arguments);
    }

    TempDir folder{"mvcouch-import"};
};

TEST_F(BulkImportTest, NewDocumentsAreAddedAndStoredOnesLeftReplacedOrMerged) {
    struct Case {
        const char* name;
        bool fullOverwrite;
        bool mergeNewFields;
        Json expectedStored;  // "c" after the import, without _id and _rev
        const char* revisionStart;
    } cases[] = {
        {"neither", false, false, {{"v", 1}, {"keep", true}}, "1-"},
        {"full overwrite", true, false, {{"v", 2}, {"w", {1}}}, "2-"},
        {"merge", false, true, {{"v", 1}, {"keep", true}, {"w", {1}}}, "2-"},
        {"full overwrite wins over merge", true, true, {{"v", 2}, {"w", {1}}}, "2-"},
    };
    for (const auto& c : cases) {
        SetUp();
        Store({{"_id", "c"}, {"v", 1}, {"keep", true}});
        File("docs.json", Json::array({{{"_id", "a"}, {"n", 1}},
                                       {{"_id", "b"}, {"_rev", "7-abc"}, {"n", 2}},
                                       {{"_id", "c"}, {"_rev", "9-zzz"}, {"v", 2}, {"w", {1}}}}));
        EXPECT_EQ(Import({"docs.json"}, c.fullOverwrite, c.mergeNewFields), "text:ok") << c.name;
        EXPECT_EQ(Stored("a").value("n", 0), 1) << c.name;
        EXPECT_EQ(Stored("b").value("n", 0), 2) << c.name << ": a file's revision is dropped";
        Json stored = Stored("c");
        EXPECT_THAT(stored.value("_rev", ""), StartsWith(c.revisionStart)) << c.name;
        stored.erase("_id");
        stored.erase("_rev");
        EXPECT_EQ(stored, c.expectedStored) << c.name;
    }
}

TEST_F(BulkImportTest, ADeletedDocumentComesBackWithFullOverwrite) {
    std::string rev = Store({{"_id", "gone"}, {"v", 1}});
    ASSERT_EQ(LibraryPeer().Send("DELETE", "/imports/gone?rev=" + rev).status, 200);
    File("gone.json", {{"_id", "gone"}, {"v", 2}});
    EXPECT_EQ(Import({"gone.json"}, true, false), "text:ok");
    EXPECT_EQ(Stored("gone").value("v", 0), 2);
}

/// The look-up and the bulk request as sent, against a server that answers as CouchDB does for
/// a stored, a deleted and a missing id.
TEST(BulkImportRequestsTest, OneLookUpThenOneBulkRequestOfTheDocumentsToWrite) {
    ScriptedServer server;
    PointLibraryAt(server.Url(), UnreachableUrl());
    TempDir folder("mvcouch-import");
    WriteFile(folder.Path() / "docs.json",
              R"([{"_id":"stored","v":2,"w":1},{"_id":"deleted","v":2},{"_id":"new","v":2}])");
    const Json rows = Json::parse(R"([
        {"id":"stored","key":"stored","value":{"rev":"3-x"},"doc":{"_id":"stored","_rev":"3-x","v":1}},
        {"id":"deleted","key":"deleted","value":{"rev":"2-d","deleted":true},"doc":null},
        {"key":"new","error":"not_found"}])");
    struct Case {
        const char* flags[2];
        const char* lookUpTarget;
        const char* bulkDocs;
    } cases[] = {
        {{"0", "0"}, "/imports/_all_docs?deleted=true", R"([{"_id":"new","v":2}])"},
        {{"0", "1"},
         "/imports/_all_docs?include_docs=true&deleted=true",
         R"([{"_id":"stored","_rev":"3-x","v":1,"w":1},{"_id":"new","v":2}])"},
        {{"1", "0"},
         "/imports/_all_docs?deleted=true",
         R"([{"_id":"stored","v":2,"w":1,"_rev":"3-x"},{"_id":"deleted","v":2,"_rev":"2-d"},{"_id":"new","v":2}])"},
    };
    for (const auto& c : cases) {
        server.ClearRequests();
        server.Enqueue({ScriptedReply::Json(200, {{"db_name", "imports"}}),
                        ScriptedReply::Json(200, {{"total_rows", 2}, {"rows", rows}}),
                        ScriptedReply::Json(201, Json::array())});
        EXPECT_EQ(CallExportOnce("AddOrReplaceDocuments",
                                 {"imports", folder.Path().string(), c.flags[0], c.flags[1], "docs.json"}),
                  "text:ok");
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].method + " " + requests[0].target, "HEAD /imports");
        EXPECT_EQ(requests[1].method + " " + requests[1].target, "POST " + std::string(c.lookUpTarget));
        EXPECT_EQ(requests[1].body, R"({"keys":["stored","deleted","new"]})");
        EXPECT_EQ(requests[2].method + " " + requests[2].target, "POST /imports/_bulk_docs");
        EXPECT_EQ(requests[2].Json(), Json({{"docs", Json::parse(c.bulkDocs)}}));
    }
}

TEST_F(BulkImportTest, TheLaterFileWinsForARepeatedId) {
    File("first.json", {{"_id", "x"}, {"from", "first"}});
    File("second.json", Json::array({{{"_id", "x"}, {"from", "second"}}, 42}));
    EXPECT_EQ(Import({"first.json", "second.json"}, false, false), "text:ok");
    EXPECT_EQ(Stored("x").value("from", ""), "second");
}

TEST_F(BulkImportTest, AnEightBitFileIsReadInTheLocalesCharacterSet) {
    WriteFile(folder.Path() / "latin.json", "{\"_id\":\"spot\",\"name\":\"Gr\xFCn\"}");
    EXPECT_EQ(Import({"latin.json"}, false, false), "text:ok");
    EXPECT_EQ(Stored("spot").value("name", ""), "Gr\u00fcn");
}

TEST_F(BulkImportTest, AnEmptyListCreatesAMissingDatabaseAndWritesNothing) {
    EXPECT_EQ(Import({}, false, false, "fresh-db"), "text:ok");
    auto info = Json::parse(LibraryPeer().Send("GET", "/fresh-db").body);
    EXPECT_EQ(info.value("doc_count", -1), 0);
}

TEST_F(BulkImportTest, AFileThatCannotBeReadStopsTheImportBeforeAnyWrite) {
    File("good.json", {{"_id", "good"}});
    WriteFile(folder.Path() / "bad.json", "{not json");
    const int depth = 100'000;
    WriteFile(folder.Path() / "deep.json",
              R"({"_id":"deep","v":)" + std::string(depth, '[') + std::string(depth, ']') + "}");
    // A long string broken by a raw line feed: the reader's message quotes all of it.
    WriteFile(folder.Path() / "long.json", R"({"_id":"long","v":")" + std::string(40'000, 'a') + "\n\"}");
    struct Case {
        std::string file;
        std::string answerStart;
    } cases[] = {
        {"bad.json", "text:error_Error reading file: bad.json: "},
        {"deep.json", "text:error_Error reading file: deep.json: JSON text nested deeper than 512 levels"},
        {"long.json", "text:error_Error reading file: long.json: [json.exception.parse_error.101]"},
        {"missing.json", "text:error_Error reading file: missing.json: Error reading file " +
                             (folder.Path() / "missing.json").string() + ": "},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(Import({"good.json", c.file}, false, false), StartsWith(c.answerStart));
        EXPECT_TRUE(Stored("good").is_null()) << c.file;
    }
}

}  // namespace
}  // namespace mv::test
