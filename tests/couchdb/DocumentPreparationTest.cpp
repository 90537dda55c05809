#include "couchdb/detail/DocumentPreparation.h"

#include <gtest/gtest.h>

namespace mv::detail {
namespace {

TEST(PrepareDocumentForSaveTest, DropsEmptyRevisionAndInlineAttachmentsKeepingStubsInOrder) {
    CouchJson doc = CouchJson::parse(R"({"_id":"a","_rev":"","_attachments":{
        "z.png":{"stub":true,"length":3},"new.png":{"data":"AAA="},"b.png":{"stub":true}},"v":1})");
    PrepareDocumentForSave(doc);
    EXPECT_EQ(doc, CouchJson::parse(R"({"_id":"a","_attachments":{"z.png":{"stub":true,"length":3},
        "b.png":{"stub":true}},"v":1})"));
    EXPECT_EQ(doc["_attachments"].begin().key(), "z.png");
}

TEST(PrepareDocumentForSaveTest, RemovesAttachmentsWhenOnlyInlineDataWasThere) {
    CouchJson doc =
        CouchJson::parse(R"({"_id":"a","_rev":"2-x","_attachments":{"n.png":{"data":"AAA=","stub":false}}})");
    PrepareDocumentForSave(doc);
    EXPECT_EQ(doc, CouchJson::parse(R"({"_id":"a","_rev":"2-x"})"));
}

TEST(CompleteUserDocumentTest, FillsIdTypeRolesAndDefaultPassword) {
    CouchJson user = {{"name", "anna"}, {"password", ""}};
    CompleteUserDocument(user, "default-pw");
    EXPECT_EQ(user, CouchJson::parse(R"({"name":"anna","password":"default-pw","roles":[],
        "_id":"org.couchdb.user:anna","type":"user"})"));
}

TEST(CompleteUserDocumentTest, KeepsGivenRolesAndPassword) {
    CouchJson user = {{"name", "bo"}, {"roles", {"reader"}}, {"password", "own"}, {"type", "x"}};
    CompleteUserDocument(user, "default-pw");
    EXPECT_EQ(user["roles"], CouchJson({"reader"}));
    EXPECT_EQ(user["password"], "own");
    EXPECT_EQ(user["type"], "user");
}

}  // namespace
}  // namespace mv::detail
