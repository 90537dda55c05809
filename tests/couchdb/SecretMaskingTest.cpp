#include "couchdb/detail/SecretMasking.h"
#include "couchdb/detail/ServerWords.h"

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
    EXPECT_EQ(MaskStandingSecrets(R"({"source":"http://admin:s3cr%40t@127.0.0.1:5984/a","target":"https://u@h/b"})"),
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
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskStandingSecrets(text), masked) << text;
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
        // JSON text carried in a JSON string, one and two levels deep, whatever the value.
        {R"({"reason":"{\"password\":\"hunter2\",\"a\":1}"})", R"({"reason":"{\"password\":\"*****\",\"a\":1}"})"},
        {R"({"reason":"{\"password\":\"a\\\"b\"}"})", R"({"reason":"{\"password\":\"*****\"}"})"},
        {R"({"r":"{\"s\":\"{\\\"Password\\\":\\\"x\\\"}\"}"})",
         R"({"r":"{\"s\":\"{\\\"Password\\\":\\\"*****\\\"}\"}"})"},
        {R"({"reason":"{\"password\":12345}"})", R"({"reason":"{\"password\":*****}"})"},
        // The word in a value or without a colon behind its name is no member name.
        {R"({"reason":"wrong password","password"})", R"({"reason":"wrong password","password"})"},
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskStandingSecrets(text), masked) << text;
}

TEST_F(MaskSecretsTest, MasksFormFieldsAndBasicCredentialsWhereverTheyStand) {
    const std::string credentials = test::Base64("admin:e");
    struct Case {
        std::string text;
        std::string masked;
    };
    const Case cases[] = {
        {"name=anna&password=hunter2&next=1", "name=anna&password=*****&next=1"},
        {"POST /_session?New_Password=a%26b c", "POST /_session?New_Password=***** c"},
        {"x-auth: Basic " + credentials + "\r\n", "x-auth: Basic *****\r\n"},
        {"credentials basic " + credentials + " refused", "credentials basic ***** refused"},
        // Words that only look alike stay.
        {"password=", "password="},
        {"the password reset", "the password reset"},
        {"Basic authentication required", "Basic authentication required"},
        {R"(WWW-Authenticate: Basic realm="server")", R"(WWW-Authenticate: Basic realm="server")"},
        {"Basic dGV4dA==", "Basic dGV4dA=="},  // Base64 of a word without a colon
    };
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskStandingSecrets(text), masked) << text;
}

TEST_F(MaskSecretsTest, AKnownPasswordIsNeverMaskedWhereItStandsAsText) {
    for (const char* password : {"e", "no", "file"}) {
        test::UseTestAccount("admin", password);
        for (const char* text : {"filesystem error: cannot copy file: No such file or directory [/tmp/a.couch]",
                                 "Resource not found: morvena-jobs/job-one"})
            EXPECT_EQ(MaskStandingSecrets(text), text) << password;
    }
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
    for (const auto& [text, masked] : cases) EXPECT_EQ(MaskStandingSecrets(text), masked) << text;
}

TEST_F(MaskSecretsTest, LongRunsAreMaskedInOnePass) {
    const std::string run(40000, 'a');
    EXPECT_EQ(MaskStandingSecrets(run), run);
    EXPECT_EQ(MaskStandingSecrets("Error reading file " + run + "\n: x"), "Error reading file " + run + "\n: x");
    EXPECT_EQ(MaskStandingSecrets(R"({"reason":")" + run + R"("})"), R"({"reason":")" + run + R"("})");
    EXPECT_EQ(MaskStandingSecrets("http://" + run + "@h/" + run), "http://*****@h/" + run);
    EXPECT_EQ(MaskStandingSecrets(R"({"password":")" + run + R"("})"), R"({"password":"*****"})");

    std::string schemes, names;
    for (int i = 0; i < 20000; ++i) schemes += "a://";
    for (int i = 0; i < 5000; ++i) names += "password";
    std::string headers;
    for (int i = 0; i < 5000; ++i) headers += "authorization: ";
    EXPECT_EQ(MaskStandingSecrets(schemes), schemes);
    EXPECT_EQ(MaskStandingSecrets(names), names);
    EXPECT_EQ(MaskStandingSecrets(headers + "x"), "authorization: *****") << "a value runs to the line's end";
    EXPECT_EQ(MaskStandingSecrets(schemes + "@"), "a://*****@");
    std::string escapedNames;
    for (int i = 0; i < 5000; ++i) escapedNames += "password\\\\\\";
    EXPECT_EQ(MaskStandingSecrets(escapedNames + "\""), escapedNames + "\"");
    const std::string escapes(200000, '\\');
    EXPECT_EQ(MaskStandingSecrets(names + "\":" + escapes + "x"), names + "\":" + escapes + "x");
    std::string fields;
    for (int i = 0; i < 5000; ++i) fields += "password_basic ";
    EXPECT_EQ(MaskStandingSecrets(fields), fields);
}

// --- the server's words

class ServerWordsTest : public MaskSecretsTest {};

TEST_F(ServerWordsTest, WordsThatStillHoldAPasswordAreWithheldWholeAndOthersStayAsTheyAre) {
    const char* withheld = "Access forbidden (the server's words are withheld: they held a password)";
    struct Case {
        const char* password;
        const char* words;
        const char* expected;
    };
    const Case cases[] = {
        {"e", "You are not allowed to access this db.", withheld},
        {"e", "not_found", "not_found"},
        {"no", "Name or password is incorrect.", "Name or password is incorrect."},
        {"no", "Database does not exist.", withheld},
        {"file", "Document update conflict.", "Document update conflict."},
        {"file", "No such file", withheld},
        {"file", R"({"reason":"files"})", withheld},
        {"c0uch \"p@ss\"/x", R"(pw c0uch "p@ss"/x)", withheld},
        {"c0uch \"p@ss\"/x", "GET /db?pw=c0uch+%22p%40ss%22%2Fx", withheld},
        {"c0uch \"p@ss\"/x", R"({"pw":"c0uch \"p@ss\"/x"})", withheld},
        {"c0uch \"p@ss\"/x", R"({"r":"{\"pw\":\"c0uch \\\"p@ss\\\"/x\"}"})", withheld},
        // Where it stands as a secret it is masked, and the rest stays readable.
        {"c0uch \"p@ss\"/x", R"({"password":"c0uch \"p@ss\"/x","x":1})", R"({"password":"*****","x":1})"},
    };
    for (const auto& [password, words, expected] : cases) {
        test::UseTestAccount("admin", password);
        EXPECT_EQ(ServerWords(words, "Access forbidden"), expected) << password << " in " << words;
    }
}

// A password with a blank, a non-ASCII letter and characters that each escaping rewrites.
TEST_F(ServerWordsTest, WordsThatHoldThePasswordInAnyEscapedSpellingAreWithheld) {
    test::UseTestAccount("admin", "B\xC3\xA4r & <c0/uch> 'x\"");  // Bär & <c0/uch> 'x"
    const std::string withheld = WithheldWords("HTTP status 401");
    const char* spellings[] = {
        // JSON: the letter escaped, every character escaped, the solidus escaped, either hex case.
        R"({"reason":"B\u00e4r & <c0/uch> 'x\""})",
        R"({"reason":"B\u00E4r & <c0\/uch> 'x\""})",
        R"({"reason":"\u0042\u00e4\u0072\u0020\u0026\u0020\u003c\u0063\u0030\u002f\u0075\u0063\u0068\u003e\u0020\u0027\u0078\u0022"})",
        // JSON text in a JSON string.
        R"({"r":"{\"pw\":\"B\\u00e4r & <c0\\/uch> 'x\\\"\"}"})",
        // HTML character references, named and numbered.
        "<p>B&#228;r &amp; &lt;c0/uch&gt; &#39;x&quot;</p>",
        "<p>B&#xE4;r &#x26; &#60;c0&#x2f;uch&#62; &apos;x&#34;</p>",
        // Percent-encoded: blanks as %20 or +, hex in either case, or escaped twice.
        "GET /db?pw=B%C3%A4r%20%26%20%3Cc0%2Fuch%3E%20%27x%22",
        "GET /db?pw=B%c3%a4r+%26+%3cc0%2fuch%3e+%27x%22",
        "GET /db?pw=B%25C3%25A4r%2520%2526%2520%253Cc0%252Fuch%253E%2520%2527x%2522",
        // Escapes of two kinds in one text.
        R"({"reason":"B%C3%A4r &amp; <c0\/uch> 'x\""})",
    };
    for (const char* words : spellings) EXPECT_EQ(ServerWords(words, "HTTP status 401"), withheld) << words;
    // Near spellings that decode to something else stay readable.
    const char* others[] = {R"(B\u00e5r & <c0/uch> 'x")", "B%C3%A4r%20%26%20%3Cc0%2Fuch%3E%20%27y", "B&#228;r &amp;"};
    for (const char* words : others) EXPECT_EQ(ServerWords(words, "HTTP status 401"), words) << words;
}

TEST_F(ServerWordsTest, DecodingTakesOnePassOverLongRunsOfEscapes) {
    test::UseTestAccount("admin", "\xC3\xA4\xC3\xA4");
    std::string words;
    for (int i = 0; i < 50000; ++i) words += "\\u00e%25&#x;&#99999999;\\uD800";
    EXPECT_EQ(ServerWords(words, "HTTP status 401"), words);
    EXPECT_EQ(ServerWords(words + "\\u00e4\\u00E4", "HTTP status 401"), WithheldWords("HTTP status 401"));
}

TEST_F(ServerWordsTest, TheDefaultUserPasswordTheClientsAndBothAccountsCredentialsAreKnown) {
    test::UseTestAccount("admin", "c0uch/pw");
    const THttpAccount anna{"anna", "a?b"};
    const std::string withheld = WithheldWords("HTTP status 401");
    EXPECT_EQ(ServerWords("token default-pw", "HTTP status 401"), withheld) << "the default user password";
    EXPECT_EQ(ServerWords("token a?b", "HTTP status 401", anna), withheld);
    EXPECT_EQ(ServerWords("token a%3Fb", "HTTP status 401", anna), withheld) << "URI-encoded";
    EXPECT_EQ(ServerWords("t " + test::Base64("admin:c0uch/pw"), "HTTP status 401"), withheld);
    EXPECT_EQ(ServerWords("t " + test::Base64("anna:a?b"), "HTTP status 401", anna), withheld);
    EXPECT_EQ(ServerWords("token a?b", "HTTP status 401"), "token a?b") << "another client's account is not known";
}

}  // namespace
}  // namespace mv::detail
