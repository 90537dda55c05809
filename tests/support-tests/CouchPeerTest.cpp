/*
 * Checks that the CouchDB peer used by other tests behaves as they rely on: revisions as ETags,
 * path decoding, the built-in sum, admin checks, stopping and restarting, and its loopback
 * addresses. The fixture tests share one peer and clear its databases before each test, then write
 * documents and read them back over HTTP. The remaining tests start peers of their own, because
 * they need an admin account, a stop or particular addresses.
 */
#include "tests/support/CouchPeer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

using mv::test::CouchPeer;
using mv::test::FindHeader;
using nlohmann::ordered_json;

ordered_json BodyOf(const mv::test::CouchReply& reply) { return ordered_json::parse(reply.body); }

class CouchPeerTest : public ::testing::Test {
protected:
    // The peer is shared, so each test starts by removing what an earlier one left.
    void SetUp() override { couch().DeleteAllDatabases(); }
    static CouchPeer& couch() { return CouchPeer::Shared(); }

    static void Put(const std::string& path, const ordered_json& body = ordered_json::object()) {
        // A failed assertion leaves only this helper; the test is marked as failed but carries on
        // with its next line.
        const auto reply = couch().Send("PUT", path, body.dump());
        ASSERT_EQ(reply.status, 201) << path << ": " << reply.body;
    }
};

TEST_F(CouchPeerTest, DocumentGetAndHeadAnswerTheQuotedRevisionAsETag) {
    Put("/db");
    Put("/db/plain", {{"n", 1}});
    Put("/db/_design/report", {{"views", ordered_json::object()}});
    Put("/db/_local/mark", {{"n", 1}});
    // Plain, design and local documents live under different kinds of path, and all three must
    // give the header.
    for (const std::string path : {"/db/plain", "/db/_design/report", "/db/_local/mark"}) {
        const auto got = couch().Send("GET", path);
        ASSERT_EQ(got.status, 200) << path;
        const std::string rev = BodyOf(got).at("_rev");
        // The ETag is the revision inside double quotes, so a client that wants the revision has
        // to strip them.
        EXPECT_EQ(FindHeader(got.headers, "ETag"), "\"" + rev + "\"") << path;
        // HEAD must give the same ETag as GET, which lets a client learn the revision without the
        // body.
        const auto head = couch().Send("HEAD", path);
        EXPECT_EQ(head.status, 200) << path;
        EXPECT_EQ(FindHeader(head.headers, "ETag"), "\"" + rev + "\"") << path;
    }
    EXPECT_EQ(couch().Send("HEAD", "/db/missing").status, 404);
}

TEST_F(CouchPeerTest, PlusInAPathReadsAsABlank) {
    Put("/db");
    // Written with %20 and read with a plus sign: both have to decode to the same id, which the
    // returned "_id" confirms.
    Put("/db/config%20report", {{"n", 1}});
    const auto reply = couch().Send("GET", "/db/config+report");
    ASSERT_EQ(reply.status, 200) << reply.body;
    EXPECT_EQ(BodyOf(reply).at("_id"), "config report");
}

TEST_F(CouchPeerTest, BuiltInSumAddsObjectsMemberByMemberAndNumbersAndArraysAsBefore) {
    Put("/db");
    // Document a supplies the first object and the single number; b has an extra member and an
    // array for its number, so that the sums meet members missing on one side and values of
    // different shape.
    Put("/db/a", {{"object", {{"ok", 1}, {"list", {1, 2}}, {"nested", {{"x", 1}}}}}, {"number", 2}});
    Put("/db/b", {{"object", {{"ok", 2}, {"list", {3}}, {"extra", 5}, {"nested", {{"x", 2}, {"y", 1}}}}},
                  {"number", ordered_json::array({1, 1})}});
    Put("/db/_design/sums",
        {{"views",
          {{"objects", {{"map", "function (doc) { emit(doc._id, doc.object); }"}, {"reduce", "_sum"}}},
           {"numbers", {{"map", "function (doc) { emit(doc._id, doc.number); }"}, {"reduce", "_sum"}}},
           {"mixed",
            {{"map", "function (doc) { emit(doc._id, doc._id === 'a' ? doc.object : 1); }"}, {"reduce", "_sum"}}}}}});

    const auto objects = couch().Send("GET", "/db/_design/sums/_view/objects");
    ASSERT_EQ(objects.status, 200) << objects.body;
    // Numbers add up (1 + 2), lists add by position ([1,2] and [3] give [4,2]), and nested objects
    // follow the same rules. A member found in one document only is kept. The comparison is
    // ordered, so "extra" must come after the members of a.
    EXPECT_EQ(BodyOf(objects)["rows"][0]["value"],
              ordered_json::parse(R"({"ok":3,"list":[4,2],"nested":{"x":3,"y":1},"extra":5})"));

    const auto numbers = couch().Send("GET", "/db/_design/sums/_view/numbers");
    ASSERT_EQ(numbers.status, 200) << numbers.body;
    // A single number counts as the first element of an array: 2 and [1,1] give [3,1].
    EXPECT_EQ(BodyOf(numbers)["rows"][0]["value"], ordered_json::parse("[3,1]"));

    const auto grouped = couch().Send("GET", "/db/_design/sums/_view/objects?group=true");
    ASSERT_EQ(grouped.status, 200);
    // The map emits the document id as key, so grouping leaves one row for each of the two
    // documents.
    EXPECT_EQ(BodyOf(grouped)["rows"].size(), 2u);

    // Here a emits its object and b the number 1, a pair that the sum cannot combine.
    const auto mixed = couch().Send("GET", "/db/_design/sums/_view/mixed");
    EXPECT_GE(mixed.status, 400) << "an object mixed with a number is refused";
    EXPECT_TRUE(BodyOf(mixed).contains("error"));
}

TEST_F(CouchPeerTest, DeleteAllDatabasesKeepsTheSystemDatabases) {
    Put("/first");
    // The name contains a slash, so the cleanup has to encode it again in the path to delete the
    // database.
    Put("/second%2Fpart");
    couch().DeleteAllDatabases();
    const auto names = BodyOf(couch().Send("GET", "/_all_dbs"));
    // Names of system databases begin with an underscore; any other name left in the list fails
    // the test.
    for (const auto& name : names) EXPECT_EQ(name.get<std::string>().front(), '_') << name;
}

TEST(CouchPeerAdmin, AdminAccountIsCheckedAndNonAdminDatabaseCreationIsRefused) {
    CouchPeer couch({.adminUser = "boss", .adminPassword = "s3cret"});
    EXPECT_EQ(couch.Send("PUT", "/jobs").status, 201);  // Send carries the admin's Basic auth
    // The database exists by now, so the 401 comes from the wrong password and not from a missing
    // database.
    EXPECT_EQ(couch.SendAs("boss", "wrong", "GET", "/jobs").status, 401);
    // An empty user and password stand for a request without an account.
    const auto anonymous = couch.SendAs("", "", "PUT", "/other");
    EXPECT_EQ(anonymous.status, 401);
    EXPECT_EQ(BodyOf(anonymous).at("error"), "unauthorized");
    EXPECT_EQ(couch.SendAs("", "", "DELETE", "/jobs").status, 401);
}

TEST(CouchPeerLifecycle, StopRefusesConnectionsAndStartAnswersAgainOnTheSamePort) {
    CouchPeer couch;
    // Noted before the stop, to compare with the port after the restart.
    const auto port = couch.Port();
    couch.Stop();
    EXPECT_FALSE(couch.Running());
    // With the peer stopped there is no reply to return, so Send throws instead of giving a
    // status.
    EXPECT_THROW(couch.Send("GET", "/"), std::runtime_error);
    couch.Start();
    EXPECT_TRUE(couch.Running());
    EXPECT_EQ(couch.Port(), port);
    EXPECT_EQ(couch.Send("GET", "/").status, 200);
}

TEST(CouchPeerAddresses, PeersAtPort5984ListenOnRandomLoopbackAddresses) {
    const auto single = CouchPeer::AtPort5984();
    EXPECT_EQ(single.Port(), 5984);
    EXPECT_THAT(single.Host(), ::testing::StartsWith("127."));
    EXPECT_NE(single.Host(), "127.0.0.1");
    EXPECT_EQ(single.Send("GET", "/").status, 200);

    const auto peers = CouchPeer::OnRandomSubnet(3);
    ASSERT_EQ(peers.size(), 3u);
    std::set<std::string> hosts;
    for (std::size_t i = 0; i < peers.size(); ++i) {
        // Hosts are numbered from 2, in the order of the vector: index 0 is .2 and index 2 is .4.
        // The scan tests depend on this.
        EXPECT_EQ(peers[i].Host(), peers[0].Subnet() + "." + std::to_string(i + 2));
        EXPECT_EQ(peers[i].Url(), "http://" + peers[i].Host() + ":5984");
        EXPECT_EQ(peers[i].Send("GET", "/").status, 200);
        hosts.insert(peers[i].Host());
    }
    EXPECT_EQ(hosts.size(), 3u);
}

}  // namespace
