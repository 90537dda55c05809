// The HTTP client's operations against a real CouchDB-compatible server: their paths,
// parameters and answers, with the configured account as the server's admin.

#include "couchdb/CouchDBIndy.h"

#include "tests/couchdb/CouchTestAccount.h"
#include "tests/support/CouchPeer.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace mv {
namespace {

using testing::Contains;
using testing::SizeIs;
using testing::StartsWith;

// The view emits kind and n for documents that have a kind, so the design document itself yields
// no row. Because of the "_count" reduce, a query without parameters gives a single number; tests
// that want the rows must add reduce=false. The "stamp" update creates the document when it does
// not exist, taking the id from the path, and answers both the document to store and the text to
// return.
const char* kDesignDocument = R"json({
  "_id": "_design/report",
  "views": {
    "by_kind": {"map": "function(doc) { if (doc.kind) emit(doc.kind, doc.n); }", "reduce": "_count"}
  },
  "shows": {
    "summary": "function(doc, req) { return {body: JSON.stringify({id: doc ? doc._id : null, q: req.query.q || null}), headers: {'Content-Type': 'application/json'}}; }",
    "xml": "function(doc, req) { return {body: '<doc id=\"' + (doc ? doc._id : '') + '\"/>', headers: {'Content-Type': 'text/xml'}}; }"
  },
  "lists": {
    "kinds": "function(head, req) { var row, keys = []; while ((row = getRow())) { keys.push(row.key); } send(JSON.stringify({keys: keys})); }"
  },
  "updates": {
    "stamp": "function(doc, req) { var body = JSON.parse(req.body); if (!doc) { doc = {_id: req.id || req.uuid}; } doc.stamp = body.stamp; return [doc, JSON.stringify({ok: true, stamp: doc.stamp})]; }"
  }
})json";

// The server is started once for the whole suite, while each test gets its own client and its own
// database. The databases are not removed between tests, so the tests stay apart by database name
// alone.
class CouchDBIndyOperationsTest : public testing::Test {
protected:
    // The peer is given the same user and password that UseTestAccount sets for the client, which
    // makes the client the server's admin.
    static void SetUpTestSuite() {
        test::UseTestAccount();
        peer = std::make_unique<test::CouchPeer>(
            test::CouchPeerOptions{.adminUser = test::kCouchUser, .adminPassword = test::kCouchPassword});
    }
    static void TearDownTestSuite() { peer.reset(); }

    void SetUp() override {
        test::UseTestAccount();
        client = std::make_unique<TCouchDBIndy>(peer->Url());
        // The counter is static and so runs on over the tests: db-1, db-2 and so on. Restarting it
        // would make CreateDatabase meet an existing database and fail the setup.
        static std::atomic<int> counter{0};
        db = "db-" + std::to_string(++counter);
        // A fatal failure in SetUp keeps the test body from running, so no test works on a
        // database that was not created.
        ASSERT_TRUE(client->CreateDatabase(db));
    }

    /// Saves kind/n documents "a", "b", "c" and the design document.
    void SaveSampleDocuments() {
        // Two documents are cyan and one is black. The counts that the view tests expect (3 in
        // all, 1 black, 2 cyan) follow from these rows.
        CouchJson docs = CouchJson::parse(R"([{"_id":"a","kind":"cyan","n":1},{"_id":"b","kind":"black","n":2},
            {"_id":"c","kind":"cyan","n":3}])");
        // The design document travels in the same bulk request as the samples, as its fourth
        // entry.
        docs.push_back(CouchJson::parse(kDesignDocument));
        client->SaveBulk(db, docs);
    }

    // Takes a row's key, its id when it has no key, and "" when it has neither. It is for rows
    // whose keys are strings.
    static std::vector<std::string> Keys(const CouchJson& rows) {
        std::vector<std::string> keys;
        for (const auto& row : rows) keys.push_back(row.value("key", row.value("id", "")));
        return keys;
    }

    // Static because SetUpTestSuite fills it before a fixture object exists; TearDownTestSuite
    // stops the server by releasing it.
    static inline std::unique_ptr<test::CouchPeer> peer;
    std::unique_ptr<TCouchDBIndy> client;
    std::string db;
};

TEST_F(CouchDBIndyOperationsTest, DatabasesAreCreatedListedCompactedAndDeleted) {
    // SetUp has already created this database, so creating it a second time must be refused.
    auto exists = [&] { client->CreateDatabase(db); };
    EXPECT_THROW(exists(), ECouchError_DbExists);
    try {
        exists();
    } catch (const ECouchError_DbExists& error) {
        EXPECT_EQ(std::string(error.what()), "Database exists: " + db);
    }
    EXPECT_TRUE(client->IsDatabaseAvailable(db));
    EXPECT_EQ(client->GetDatabaseInfo(db)["db_name"], db);
    EXPECT_THAT(client->GetAllDBs(), Contains(db));
    EXPECT_TRUE(client->CompactDatabase(db));

    EXPECT_TRUE(client->DeleteDatabase(db));  // a second delete is refused only by CouchDB (scripted tests)
    EXPECT_FALSE(client->IsDatabaseAvailable(db));
    // After the deletion the two questions answer differently: IsDatabaseAvailable says false,
    // while GetDatabaseInfo raises an error.
    EXPECT_THROW(client->GetDatabaseInfo(db), ECouchError_NotFound);
}

TEST_F(CouchDBIndyOperationsTest, DocumentsAreSavedReadCopiedAndDeleted) {
    // The id holds a space, '#' and '/', which would end or split a path if they were sent as they
    // are. The empty "_rev" stands for a document that was never saved.
    CouchJson doc = {{"_id", "job 1#a/b"}, {"_rev", ""}, {"n", 1}};
    CouchJson reply = client->SaveDocument(db, doc);
    EXPECT_EQ(reply["ok"], true);
    EXPECT_EQ(reply["id"], "job 1#a/b");
    EXPECT_FALSE(doc.contains("_rev")) << "the empty revision was removed from the caller's document";

    CouchJson read = client->GetDocument(db, "job 1#a/b");
    EXPECT_EQ(read["n"], 1);
    EXPECT_EQ(read["_rev"], reply["rev"]);
    EXPECT_EQ(client->GetDocumentRevision(db, "job 1#a/b"), reply["rev"]);
    EXPECT_TRUE(client->IsDocumentAvailable(db, "job 1#a/b"));

    // The document exists by now and this copy carries no revision, so the server must take it for
    // an outdated version and refuse it.
    CouchJson stale = {{"_id", "job 1#a/b"}, {"n", 2}};
    EXPECT_THROW(client->SaveDocument(db, stale), ECouchError_Conflict);
    read["n"] = 2;
    // "read" still holds the _rev that the server sent, so this save is accepted and makes the
    // second revision, "2-...".
    std::string second = client->SaveDocumentRev(db, read);
    EXPECT_THAT(second, StartsWith("2-"));
    EXPECT_EQ(TCouchDBIndy::ReturnNumericRevision(second), 2);

    EXPECT_TRUE(client->CopyDocument(db, "job 1#a/b", "copy-1"));
    EXPECT_EQ(client->GetDocument(db, "copy-1")["n"], 2);
    // A failed copy is reported as false, unlike the failed deletion at the end of this test,
    // which raises.
    EXPECT_FALSE(client->CopyDocument(db, "missing", "copy 2"));

    // The empty revision makes the client look up the current one before it deletes.
    EXPECT_TRUE(client->DeleteDocument(db, "job 1#a/b", ""));
    EXPECT_FALSE(client->IsDocumentAvailable(db, "job 1#a/b"));
    EXPECT_EQ(client->GetDocumentRevision(db, "job 1#a/b"), "");
    try {
        client->GetDocument(db, "job 1#a/b");
        ADD_FAILURE() << "no exception";
    } catch (const ECouchError_NotFound& error) {
        // The message names the path as it was sent: the space became '+', '#' became %23 and '/'
        // became %2F.
        EXPECT_EQ(std::string(error.what()), "Resource not found: " + db + "/job+1%23a%2Fb");
    }
    EXPECT_THROW(client->DeleteDocument(db, "job 1#a/b", ""), ECouchError_NotFound);
}

TEST_F(CouchDBIndyOperationsTest, BulkSavesAndAllDocsWithQueryParameters) {
    CouchJson results = client->SaveBulk(db, CouchJson::parse(R"([{"_id":"a"},{"_id":"b"},{"_id":"c"}])"));
    ASSERT_THAT(results, SizeIs(3));
    EXPECT_EQ(results[1]["id"], "b");
    EXPECT_EQ(results[1]["ok"], true);

    EXPECT_THAT(Keys(client->GetAllDocs(db)), testing::ElementsAre("a", "b", "c"));
    // The three parameters are queued and go together into the next GetAllDocs. Descending order
    // with a limit of 2 turns a, b, c into c, b.
    client->AddQueryParam("descending", "true");
    client->AddQueryParam("limit", "2");
    client->AddQueryParam("include_docs", "true");
    CouchJson rows = client->GetAllDocs(db);
    EXPECT_THAT(Keys(rows), testing::ElementsAre("c", "b"));
    EXPECT_EQ(rows[0]["doc"]["_id"], "c");
    // With keys in the body the rows come in the order asked for, c before a, and not in the order
    // of the ids.
    EXPECT_THAT(Keys(client->PostAllDocs(db, {{"keys", {"c", "a"}}})), testing::ElementsAre("c", "a"));
    // CouchDB reads startkey as JSON, so the quotation marks belong to the value. The start is
    // inclusive: b and c remain.
    client->AddQueryParam("startkey", "\"b\"");
    EXPECT_THAT(Keys(client->GetAllDocs(db)), testing::ElementsAre("b", "c"));
}

TEST_F(CouchDBIndyOperationsTest, ViewsAnswerTheirRowsWithParametersAndKeys) {
    SaveSampleDocuments();
    // Without parameters the reduce runs over the three emitted rows and leaves one row with the
    // value 3.
    CouchJson reduced = client->GetView(db, "report", "by_kind");
    ASSERT_THAT(reduced, SizeIs(1));
    EXPECT_EQ(reduced[0]["value"], 3);

    client->AddQueryParam("group", "true");
    CouchJson grouped = client->GetView(db, "report", "by_kind");
    ASSERT_THAT(grouped, SizeIs(2));
    EXPECT_EQ(grouped[0]["key"], "black");
    EXPECT_EQ(grouped[0]["value"], 1);
    EXPECT_EQ(grouped[1]["key"], "cyan");
    EXPECT_EQ(grouped[1]["value"], 2);

    // The request before used up its parameters, so reduce=false has to be queued again each time
    // the plain rows are wanted.
    client->AddQueryParam("reduce", "false");
    client->AddQueryParam("key", "\"cyan\"");
    EXPECT_THAT(client->GetView(db, "report", "by_kind"), SizeIs(2));

    client->AddQueryParam("reduce", "false");
    // The rows follow the order of the keys: first black, which is document b, then the two cyan
    // ones.
    CouchJson posted = client->PostView(db, "report", "by_kind", {{"keys", {"black", "cyan"}}});
    ASSERT_THAT(posted, SizeIs(3));
    EXPECT_EQ(posted[0]["id"], "b");

    client->RefreshStaleView(db, "report", "by_kind");
    EXPECT_EQ(client->GetQueryParams(), "");
    EXPECT_THROW(client->GetView(db, "report", "missing"), ECouchError_NotFound);
}

TEST_F(CouchDBIndyOperationsTest, DesignDocumentShowsListsAndUpdates) {
    SaveSampleDocuments();
    EXPECT_EQ(client->GetDesignDocument(db, "report")["_id"], "_design/report");

    // The show function gives back the q it received, so "x y" returning unchanged proves that
    // encoding and decoding of the space match.
    client->AddQueryParam("q", "x y");
    EXPECT_EQ(client->GetShow(db, "report", "summary", "a"), CouchJson({{"id", "a"}, {"q", "x y"}}));
    // PostShow answers the body as text, hence the comparison with a string. q is null because the
    // parameter went into the GetShow before.
    EXPECT_EQ(client->PostShow(db, "report", "summary", "b", {{"k", 1}}), R"({"id":"b","q":null})");
    EXPECT_EQ(client->PostShowXML(db, "report", "xml", "c", {{"k", 1}}), R"(<doc id="c"/>)");
    // GetXml takes a path below the server's root, so the database name is part of it.
    EXPECT_EQ(client->GetXml(db + "/_design/report/_show/xml/a"), R"(<doc id="a"/>)");

    // The list function collects the key of each row; without reduce=false it would get the one
    // reduced row instead of the three.
    client->AddQueryParam("reduce", "false");
    EXPECT_EQ(client->GetList(db, "report", "kinds", "by_kind"),
              CouchJson::parse(R"({"keys":["black","cyan","cyan"]})"));
    client->AddQueryParam("reduce", "false");
    EXPECT_EQ(client->PostList(db, "report", "kinds", "by_kind", {{"keys", {"black"}}}),
              CouchJson::parse(R"({"keys":["black"]})"));

    // The document was saved once by the bulk request, so the update makes its second revision.
    std::string rev = client->UpdateDocument(db, "report", "stamp", "a", {{"stamp", 7}});
    EXPECT_THAT(rev, StartsWith("2-"));
    EXPECT_EQ(client->GetDocument(db, "a")["stamp"], 7);
    // No document "new one" exists yet, so the update function creates it under the id from the
    // path. This variant answers the function's text, where UpdateDocument answers the revision.
    EXPECT_EQ(client->UpdateDocumentAndReturn(db, "report", "stamp", "new one", {{"stamp", 8}}),
              CouchJson({{"ok", true}, {"stamp", 8}}));
    EXPECT_EQ(client->GetDocument(db, "new one")["stamp"], 8);
}

TEST_F(CouchDBIndyOperationsTest, ChangesFeedsAnswerTheChangesSinceASequence) {
    client->SaveBulk(db, CouchJson::parse(R"([{"_id":"a"},{"_id":"b"}])"));
    EXPECT_THAT(client->GetChanges(db), SizeIs(2));

    // A long poll from sequence 0 has two changes to report already, so it answers at once instead
    // of waiting.
    CouchJson longPoll = client->WatchChangesFeed(db, "0");
    EXPECT_THAT(longPoll["results"], SizeIs(2));
    CouchJson normal = client->WatchChangesFeedExtended(db, "0", "normal", "", true, 2000);
    ASSERT_THAT(normal["results"], SizeIs(2));
    // The fifth argument asks for the documents, so each change carries its document beside its
    // id.
    EXPECT_EQ(normal["results"][0]["doc"]["_id"], normal["results"][0]["id"]);
    // dump() gives the JSON text of the sequence whether the server sent a number or a string.
    // Nothing changed after it, so the result is empty.
    CouchJson since = client->WatchChangesFeedExtended(db, normal["last_seq"].dump(), "normal", "", false, 2000);
    EXPECT_THAT(since["results"], SizeIs(0));
}

TEST_F(CouchDBIndyOperationsTest, AttachmentsAreUploadedAndDownloaded) {
    test::TempDir dir("mv-couch-attachments");
    // The length 16 is given because the literal contains zero bytes, at the first of which a
    // plain C string would end. It covers the 8-byte PNG signature and 8 more bytes; with the
    // filler the file has 80 bytes.
    const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) + std::string(64, '\x7f');
    test::WriteFile(dir.Path() / "in.png", png);
    CouchJson doc = {{"_id", "sheet 1"}};
    std::string rev = client->SaveDocumentRev(db, doc);

    std::string newRev = client->SaveAttachment(db, "sheet 1", rev, (dir.Path() / "in.png").string(), "logo a.png");
    EXPECT_THAT(newRev, StartsWith("2-"));
    // The caller encodes the document id itself ("sheet+1"), while the space in the attachment's
    // name is left to the client.
    EXPECT_TRUE(client->GetPng(db + "/sheet+1/logo a.png", (dir.Path() / "out.png").string()));
    EXPECT_EQ(test::ReadFile(dir.Path() / "out.png"), png);
    // Unlike GetPng, this call takes a complete address with the server in it.
    EXPECT_TRUE(client->SaveAttachmentFromHTTP(peer->Url() + "/" + db + "/sheet 1/logo a.png",
                                               (dir.Path() / "download").string(), false));
    EXPECT_EQ(test::ReadFile(dir.Path() / "download"), png);

    CouchJson saved = client->GetDocument(db, "sheet 1");
    ASSERT_TRUE(saved["_attachments"]["logo a.png"]["stub"].get<bool>());
    // The entry has data but no "stub" mark. SaveDocument drops such entries, so just "logo a.png"
    // remains afterwards.
    saved["_attachments"]["new.png"] = {{"content_type", "image/png"}, {"data", "AAAA"}};
    client->SaveDocument(db, saved);
    EXPECT_EQ(client->GetDocument(db, "sheet 1")["_attachments"].size(), 1u) << "stubs kept, inline data dropped";
}

TEST_F(CouchDBIndyOperationsTest, UsersAreCreatedListedAndAuthenticated) {
    // Users live in one database for the whole server, so the test's own database name is used to
    // keep the user's name unique.
    const std::string name = "reader-" + db;
    CouchJson user = {{"name", name}};
    client->CreateUser(user);
    // CreateUser writes the full id and, when none is given, the default password into the
    // caller's object.
    EXPECT_EQ(user["_id"], "org.couchdb.user:" + name);
    EXPECT_EQ(user["password"], test::kDefaultUserPassword);

    CouchJson users = client->GetAllUsers();
    ASSERT_TRUE(users.contains(name));
    EXPECT_EQ(users[name]["type"], "user");

    // The empty password stands for the default one, which this user was created with.
    EXPECT_TRUE(client->AuthenticateUser(name, ""));
    try {
        client->AuthenticateUser(name, "wrong");
        ADD_FAILURE() << "no exception";
    } catch (const EHttpStatusError& error) {
        EXPECT_EQ(error.StatusCode(), 401);
    }
}

TEST_F(CouchDBIndyOperationsTest, ReplicatesIntoANewDatabase) {
    client->SaveBulk(db, CouchJson::parse(R"([{"_id":"a"},{"_id":"b"}])"));
    // The arguments ask for a single run that is not continuous, creates the target and makes one
    // attempt.
    EXPECT_TRUE(client->Replicate(db, db + "-copy", false, true, 1));
    EXPECT_THAT(client->GetAllDocs(db + "-copy"), SizeIs(2));
    client->CancelReplications();  // the server lists no running tasks
    client->DeleteDatabase(db + "-copy");
}

TEST(CouchDBIndyServerOffTest, AStoppedServerIsReportedAndTheClientRecovers) {
    test::UseTestAccount();
    // This test stops and restarts its server, so it uses its own instead of the one shared by the
    // suite above.
    test::CouchPeer peer({.adminUser = test::kCouchUser, .adminPassword = test::kCouchPassword});
    TCouchDBIndy client(peer.Url());
    EXPECT_TRUE(client.CreateDatabase("db"));
    peer.Stop();
    EXPECT_THROW(client.GetDatabaseInfo("db"), ECouchError_ServerOff);
    // GetAllDBs answers an empty list for a stopped server, where GetDatabaseInfo raises
    // ECouchError_ServerOff.
    EXPECT_EQ(client.GetAllDBs(), CouchJson::array());
    peer.Start();
    // The same client is used on. It keeps its root address, so this also relies on the peer
    // coming back at the address it had before.
    EXPECT_TRUE(client.CreateDatabase("db")) << "the in-memory server starts empty";
    EXPECT_EQ(client.GetDatabaseInfo("db")["db_name"], "db");
}

}  // namespace
}  // namespace mv
