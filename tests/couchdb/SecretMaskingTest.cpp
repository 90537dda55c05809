#include "couchdb/detail/SecretMasking.h"

#include <gtest/gtest.h>

namespace mv::detail {
namespace {

TEST(MaskSecretsTest, MasksUserInformationOfAddresses) {
    EXPECT_EQ(MaskSecrets(R"({"source":"http://admin:s3cr%40t@127.0.0.1:5984/a","target":"https://u@h/b"})"),
              R"({"source":"http://*****@127.0.0.1:5984/a","target":"https://*****@h/b"})");
}

TEST(MaskSecretsTest, MasksPasswordMembersIncludingEscapedQuotes) {
    EXPECT_EQ(MaskSecrets(R"({"name":"anna","password":"p\"w","roles":[]})"),
              R"({"name":"anna","password":"*****","roles":[]})");
    EXPECT_EQ(MaskSecrets(R"({"password" : "x"})"), R"({"password" : "*****"})");
}

TEST(MaskSecretsTest, LeavesTextsWithoutSecretsAlone) {
    const std::string text = R"({"_id":"job@1","url":"http://127.0.0.1:5984/db","email":"a@b.c"})";
    EXPECT_EQ(MaskSecrets(text), text);
}

}  // namespace
}  // namespace mv::detail
