#include "couchdb/detail/SecretMasking.h"

#include "couchdb/UriEncoding.h"
#include "tests/couchdb/CouchTestAccount.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace mv::detail {
namespace {

// No configured password unless a test sets one.
class MaskSecretsTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetAccount(); }
    void TearDown() override { ForgetAccount(); }
    static void ForgetAccount() {
        setenv("MORVENA_COUCH_PASSWORD", "", 1);
        setenv("MORVENA_DEFAULT_USER_PASSWORD", "", 1);
    }
};

TEST_F(MaskSecretsTest, MasksUserInformationOfAddresses) {
    EXPECT_EQ(MaskSecrets(R"({"source":"http://admin:s3cr%40t@127.0.0.1:5984/a","target":"https://u@h/b"})"),
              R"({"source":"http://*****@127.0.0.1:5984/a","target":"https://*****@h/b"})");
}

TEST_F(MaskSecretsTest, MasksUserInformationWhateverCharactersThePasswordHolds) {
    struct Case {
        const char* text;
        const char* masked;
    };
    const Case cases[] = {
        {"http://admin:p/ss-SECRET@h:5984/db", "http://*****@h:5984/db"},
        {"http://admin:p?ss-SECRET@h/db", "http://*****@h/db"},
        {"http://admin:p#ss-SECRET@h/db", "http://*****@h/db"},
        {"http://admin:p@ss-SECRET@h/db", "http://*****@h/db"},
        {R"({"source":"http://admin:p\"ss-SECRET@h/a"})", R"({"source":"http://*****@h/a"})"},
        {"http://admin:p'ss-SECRET@h/db failed", "http://*****@h/db failed"},
        // A replication body as CancelReplications posts it.
        {R"({"cancel":true,"source":"http://admin:a/b?c#d@e\"f-SECRET@h/a","target":"http://admin:x@y-SECRET@h/b"})",
         R"({"cancel":true,"source":"http://*****@h/a","target":"http://*****@h/b"})"},
        // Addresses without user information and "@" outside addresses stay.
        {R"({"_id":"job@1","url":"http://127.0.0.1:5984/db","email":"a@b.c"})",
         R"({"_id":"job@1","url":"http://127.0.0.1:5984/db","email":"a@b.c"})"},
        {"://@", "://*****@"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
}

TEST_F(MaskSecretsTest, MasksEveryMemberWhoseNameHoldsPassword) {
    struct Case {
        const char* text;
        const char* masked;
    };
    const Case cases[] = {
        {R"({"name":"anna","password":"p\"w","roles":[]})", R"({"name":"anna","password":"*****","roles":[]})"},
        {R"({"password" : "x"})", R"({"password" : "*****"})"},
        {R"({"smtp_password":"s-SECRET","Password":"P-SECRET","OLD_PASSWORD" :	"o-SECRET"})",
         R"({"smtp_password":"*****","Password":"*****","OLD_PASSWORD" :	"*****"})"},
        {R"({"password":12345,"next":true})", R"({"password":*****,"next":true})"},
        {R"({"password":"never closed)", R"({"password":"*****)"},
        // The word in a value or without a colon behind its name is no member name.
        {R"({"reason":"wrong password","password"})", R"({"reason":"wrong password","password"})"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
}

TEST_F(MaskSecretsTest, MasksConfiguredAndClientPasswordsInEveryForm) {
    test::UseTestAccount("admin", "c0uch \"p@ss\"/x");
    EXPECT_EQ(MaskSecrets(R"(reason: c0uch "p@ss"/x is wrong)"), "reason: ***** is wrong");
    EXPECT_EQ(MaskSecrets("GET /db?pw=c0uch+%22p%40ss%22%2Fx"), "GET /db?pw=*****");
    EXPECT_EQ(MaskSecrets(R"({"pw":"c0uch \"p@ss\"/x"})"), R"({"pw":"*****"})");
    EXPECT_EQ(MaskSecrets("default-pw and client-pw", {"anna", "client-pw"}), "***** and *****");
}

TEST_F(MaskSecretsTest, MasksTheValueOfEveryAuthorizationHeader) {
    struct Case {
        const char* text;
        const char* masked;
    };
    const Case cases[] = {
        {"PUT /_users/x HTTP/1.1\r\nAuthorization: Basic dTpw\r\nHost: h",
         "PUT /_users/x HTTP/1.1\r\nAuthorization: *****\r\nHost: h"},
        {"authorization:Bearer abc.def", "authorization:*****"},
        // Echoed inside JSON: as a member, and as header lines of a string (escaped line ends).
        {R"({"headers":{"Authorization":"Basic dTpw","host":"h"}})",
         R"({"headers":{"Authorization":"*****","host":"h"}})"},
        {R"({"reason":"GET /db\r\nAUTHORIZATION: Basic dTpw\r\n"})",
         R"({"reason":"GET /db\r\nAUTHORIZATION: *****\r\n"})"},
        {R"({"reason":"{\"authorization\":\"Basic dTpw\"}"})", R"({"reason":"{\"authorization\":\"*****\"}"})"},
        {"{ authorization: 'Basic dTpw', host: 'h' }", "{ authorization: '*****', host: 'h' }"},
        {"Proxy-Authorization = Basic dTpw", "Proxy-Authorization = *****"},
        // The word without a value stays.
        {"no authorization given", "no authorization given"},
        {"Authorization:", "Authorization:"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskSecrets(text), masked) << text;
}

TEST_F(MaskSecretsTest, MasksTheBasicCredentialsOfTheConfiguredAndTheClientsAccount) {
    test::UseTestAccount("admin", "c0uch/pw");
    const std::string configured = test::Base64("admin:c0uch/pw");  // YWRtaW46YzB1Y2gvcHc=
    const std::string client = test::Base64("anna:a?b");
    const THttpAccount anna{"anna", "a?b"};
    EXPECT_EQ(MaskSecrets("token " + configured + " and " + client, anna), "token ***** and *****");
    EXPECT_EQ(MaskSecrets("?t=" + EncodeURIComponent(configured)), "?t=*****") << "URI-encoded";
    EXPECT_EQ(MaskSecrets("token " + client), "token " + client) << "another client's account is not known";
}

TEST_F(MaskSecretsTest, LongRunsAreMaskedInOnePass) {
    const std::string run(40000, 'a');
    EXPECT_EQ(MaskSecrets(run), run);
    EXPECT_EQ(MaskSecrets("Error reading file " + run + "\n: x"), "Error reading file " + run + "\n: x");
    EXPECT_EQ(MaskSecrets(R"({"reason":")" + run + R"("})"), R"({"reason":")" + run + R"("})");
    EXPECT_EQ(MaskSecrets("http://" + run + "@h/" + run), "http://*****@h/" + run);
    EXPECT_EQ(MaskSecrets(R"({"password":")" + run + R"("})"), R"({"password":"*****"})");

    std::string schemes, names;
    for (int i = 0; i < 20000; ++i) schemes += "a://";
    for (int i = 0; i < 5000; ++i) names += "password";
    std::string headers;
    for (int i = 0; i < 5000; ++i) headers += "authorization: ";
    EXPECT_EQ(MaskSecrets(schemes), schemes);
    EXPECT_EQ(MaskSecrets(names), names);
    EXPECT_EQ(MaskSecrets(headers + "x"), "authorization: *****") << "a value runs to the line's end";
    EXPECT_EQ(MaskSecrets(schemes + "@"), "a://*****@");
}

}  // namespace
}  // namespace mv::detail
