// The HTTP client against a press that means harm: replies without end, replies that trickle,
// replies that echo the request with its credentials, and redirects to another server.

#include "couchdb/CouchDBIndy.h"

#include "tests/couchdb/CouchTestAccount.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

namespace mv {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;
using test::ScriptedRequest;
using test::ScriptedServer;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;
namespace replies = test::couch_replies;

// The limits come to 1,048,576 and 2,097,152 bytes. They must stay different: the first test below
// tells its image case from the JSON cases by comparing a case's limit with kFileLimit.
constexpr std::size_t kJsonLimit = std::size_t{1} << 20;
constexpr std::size_t kFileLimit = std::size_t{2} << 20;
// One chunk of 65,536 spaces for the endless streams. JSON allows blanks before a value, so the
// client has no syntax error to stop at and has to end the reply by its size. Sixteen chunks fill
// kJsonLimit exactly.
const std::string kBlanks(64 * 1024, ' ');

// The options not named here keep their defaults. The waiting times in the trickle and slow-feed
// tests are chosen around the 2000 ms progress window, so a change here has to be carried through
// to them.
TCouchClientOptions SmallBounds() {
    TCouchClientOptions options;
    options.jsonReplyLimit = kJsonLimit;
    options.fileReplyLimit = kFileLimit;
    options.progressWindowMs = 2000;
    return options;
}

/// The message of what `action` throws; "" (and a failure) when it throws nothing.
std::string ErrorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& error) {
        return error.what();
    }
    // ADD_FAILURE records the failure but does not leave the test, so the caller goes on with an
    // empty message.
    ADD_FAILURE() << "no exception";
    return {};
}

// The constructor sets the account before a test body makes its client. The client is a local of
// the body, so it is destroyed before the server member that it talks to.
class HostileServerTest : public testing::Test {
protected:
    HostileServerTest() { test::UseTestAccount(); }

    ScriptedServer server;
};

// --- replies past their bound

TEST_F(HostileServerTest, AReplyPastItsBoundEndsAtOnceAndTheClientGoesOn) {
    // One client goes through the cases in turn, so whatever a cut-off reply left behind in it
    // would disturb the case after it.
    TCouchDBIndy client(server.Url(), SmallBounds());
    struct Case {
        const char* name;
        std::function<void()> call;
        std::size_t limit;
    };
    test::TempDir dir("mv-couch-bounds");
    const std::string png = (dir.Path() / "x.png").string();
    // The image case differs from the others twice: it is held to the file limit, and GetPng
    // answers false where the other calls throw. Its expectation therefore stands inside its own
    // lambda.
    const Case cases[] = {
        {"view page", [&] { client.GetView("db", "jobs", "timestamp"); }, kJsonLimit},
        {"document", [&] { client.GetDocument("db", "job"); }, kJsonLimit},
        {"changes feed", [&] { client.WatchChangesFeedExtended("db", "1", "normal", "", false, 5000); }, kJsonLimit},
        {"raw text", [&] { client.GetXml("db/x"); }, kJsonLimit},
        {"image", [&] { EXPECT_FALSE(client.GetPng("db/x.png", png)) << "a failed fetch answers false"; }, kFileLimit},
    };
    std::size_t streams = 0;
    for (const auto& [name, call, limit] : cases) {
        SCOPED_TRACE(name);
        server.Enqueue(ScriptedReply::Streamed(200, kBlanks, 0));  // without end
        // Taken before the call, so that the difference below holds the bytes of this case and not
        // those of the streams before it.
        const auto sentBefore = server.StreamedBytes();
        // GetPng raises nothing, so running it through ErrorOf would record a failure; it is
        // called directly instead.
        if (limit == kFileLimit) {
            call();
        } else {
            EXPECT_EQ(ErrorOf(call), "Reply too large");
        }
        // The client went away: the stream ended where the bound (and the sockets' buffers) let it.
        ASSERT_TRUE(server.WaitForStreamsEnded(++streams));
        // The server may have handed out more than the client read, because the sockets buffer
        // data on the way. The check leaves 32 MiB for that: a JSON case passes below 1 + 32 = 33
        // MiB, the image below 2 + 32 = 34 MiB.
        EXPECT_LT(server.StreamedBytes() - sentBefore, limit + (std::size_t{32} << 20));
        // An ordinary reply to the same client: if the rest of the endless stream were still
        // waiting to be read, this document would not come back intact.
        server.Enqueue(ScriptedReply::Json(200, {{"ok", true}}));
        EXPECT_EQ(client.GetDocument("db", "doc"), CouchJson({{"ok", true}})) << "the client goes on";
    }
}

TEST_F(HostileServerTest, RealDataUpToTheBoundIsReadWhole) {
    TCouchDBIndy client(server.Url(), SmallBounds());
    // The text has 1,048,560 characters. With the 8 bytes of JSON around it the body is 1,048,568
    // bytes long, 8 below the limit, so it must be accepted.
    const std::string text(kJsonLimit - 16, 'x');
    const CouchJson document = {{"v", text}};  // {"v":"xxx..."}: 8 bytes besides the text
    server.Enqueue(ScriptedReply::Json(200, document));
    EXPECT_EQ(client.GetDocument("db", "big"), document);
    // A declared length past the bound is refused without reading the body.
    server.Enqueue(ScriptedReply::Text(200, std::string(kJsonLimit + 1, ' '), "application/json"));
    // The body is 1,048,577 bytes, a single byte past the limit. With the document above, this
    // pins the bound closely from both sides.
    EXPECT_THROW(client.GetDocument("db", "big"), EHttpReplyTooLarge);
}

// The program's own bounds: a press that streams blanks without end to the job list's view or to
// its changes feed is cut off, and the error is the reply's, not a wrapped data error.
TEST_F(HostileServerTest, TheProgramsClientBoundsEveryJsonReply) {
    // No options are passed, so the default bounds are on trial. The test does not depend on their
    // size, just on the client ending both streams by itself.
    TCouchDBIndy client(server.Url());
    // Both streams are queued up front and taken in order, the first by the view query and the
    // second by the changes feed.
    server.Enqueue({ScriptedReply::Streamed(200, kBlanks, 0), ScriptedReply::Streamed(200, kBlanks, 0)});
    EXPECT_EQ(ErrorOf([&] { client.GetView("morvena-jobs", "jobs", "timestamp"); }), "Reply too large");
    // The view's refusal is recognised by its text and the feed's by its class, so a change to
    // either one is noticed.
    EXPECT_THROW(client.WatchChangesFeedExtended("morvena-jobs", "1", "normal", "", false, 5000), EHttpReplyTooLarge);
    ASSERT_TRUE(server.WaitForStreamsEnded(2));
}

// --- replies that stop making progress

TEST_F(HostileServerTest, AReplyThatTricklesEndsAsTooSlow) {
    // With a byte every 50 ms about 40 bytes arrive in a 2000 ms progress window. That is far from
    // the size limit and never silent for long, so the pace is the one thing left to end the
    // reply.
    TCouchDBIndy client(server.Url(), SmallBounds());
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    // The feed's wait of 1000 ms is shorter than the progress window, yet it must not be what ends
    // the reply: the gaps between bytes are just 50 ms, so that wait never runs out.
    const Case cases[] = {
        {"request routine", [&] { client.GetView("db", "jobs", "timestamp"); }},
        {"changes feed", [&] { client.WatchChangesFeedExtended("db", "1", "normal", "", false, 1000); }},
        {"raw text", [&] { client.GetXml("db/x"); }},
    };
    std::size_t streams = 0;
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        // A byte every 50 ms: never idle for a read time-out, never done.
        server.Enqueue(ScriptedReply::Streamed(200, " ", 0, 50ms));
        // Compared as whole text, so that neither a read time-out nor a wrapped data error can
        // pass for the pace check.
        EXPECT_EQ(ErrorOf(call), "Reply too slow");
        ASSERT_TRUE(server.WaitForStreamsEnded(++streams));
    }
}

TEST_F(HostileServerTest, AReplyThatKeepsMovingAndAFeedThatWaitsAreRead) {
    TCouchDBIndy client(server.Url(), SmallBounds());
    // 2 kB of blanks every 100 ms for about three progress windows, then the rows.
    ScriptedReply moving = ScriptedReply::Streamed(200, std::string(2048, ' '), 60, 100ms);
    // The body follows the blanks. Sixty chunks of 2048 bytes make 122,880 bytes in about 6
    // seconds, well under the 1 MiB limit, so the reply is judged by its pace alone. The JSON
    // reader passes over the leading blanks.
    moving.body = R"({"rows":[{"id":"a"}]})";
    // A feed whose first byte comes later than a progress window, within the feed's own wait.
    server.Enqueue({moving, ScriptedReply::Json(200, {{"results", CouchJson::array()}}).After(3000ms)});
    // The view's answer is the array under "rows", not the reply object around it.
    EXPECT_EQ(client.GetView("db", "jobs", "timestamp"), CouchJson::array({{{"id", "a"}}}));
    // Nothing arrives for 3000 ms, longer than the 2000 ms progress window but well within the
    // 10,000 ms wait given here. Waiting for the first byte must therefore not count as slow
    // progress.
    EXPECT_EQ(client.WatchChangesFeedExtended("db", "1", "normal", "", false, 10000)["results"], CouchJson::array());
}

// --- secrets echoed by the server

TEST_F(HostileServerTest, EveryErrorKeepsTheCredentialsOutWhateverTheServerEchoes) {
    TCouchDBIndy client(server.Url());
    // The reply is built from the request that came in, so the server can send back exactly the
    // credentials that this client sent, whichever account it uses.
    struct Case {
        const char* name;
        std::function<ScriptedReply(const ScriptedRequest&)> reply;
        std::function<void()> call;
        const char* shown;  // masked where the secrets stand, or withheld whole
    };
    const char* masked = "*****";
    const char* withheld = "(the server's words are withheld: they held a password)";
    const Case cases[] = {
        {"changes feed refusal",
         [](const ScriptedRequest& request) { return ScriptedReply::Text(500, request.Echo()); },
         [&] { client.WatchChangesFeedExtended("db", "1", "normal", "", false, 5000); }, masked},
        {"forbidden reason", [](const ScriptedRequest& request) { return replies::Forbidden(request.Echo()); },
         [&] {
             // CreateUser writes into its argument, so the object is made anew inside the lambda
             // for each of the two rounds.
             CouchJson user = {{"name", "x"}};
             client.CreateUser(user);
         },
         masked},
        // The JSON reader's message quotes the text it stopped at.
        {"reply that is not JSON",
         [](const ScriptedRequest& request) {
             // The text opens a JSON string and then breaks the line inside it, which JSON
             // forbids. The parse fails after the header has been read, so the parser's message
             // can carry the credentials.
             return ScriptedReply::Text(200, "\"Authorization: " + request.Header("Authorization") + "\n");
         },
         [&] { client.GetDocument("db", "doc"); }, masked},
        {"bare credentials in a reason",
         [](const ScriptedRequest& request) {
             // Dropping the six characters of "Basic " leaves the bare Base64 text, with no header
             // name beside it. This case expects the whole reason to be withheld instead of masked
             // in place.
             return replies::Forbidden("credentials " + request.Header("Authorization").substr(6) + " refused");
         },
         [&] { client.GetDocument("db", "doc"); }, withheld},
    };
    // The account in the form it takes in a Basic header. It is looked for separately because it
    // is as good as the plain password to a reader who decodes it.
    const std::string anna = test::Base64("anna:anna-s3cret");
    // The order of the rounds matters: SetNewCredentials changes the client for good, so the
    // configured account has to be tried first.
    for (const bool ownAccount : {false, true}) {
        if (ownAccount) client.SetNewCredentials("", "anna", "anna-s3cret");
        for (const auto& [name, reply, call, shown] : cases) {
            SCOPED_TRACE(std::string(name) + (ownAccount ? ", the client's own account" : ", the configured account"));
            server.ClearRequests();
            server.SetHandler([&](const ScriptedRequest& request) { return reply(request); });
            const std::string message = ErrorOf(call);
            ASSERT_FALSE(server.Requests().empty());
            // The header is read from what the server received, so the checks below look for the
            // credentials really sent and not for those the test assumes.
            const std::string sent = server.Requests().back().Header("Authorization");
            ASSERT_THAT(sent, StartsWith("Basic ")) << "the request carried the account";
            // Position 6 is the first character after "Basic ", so the search is for the encoded
            // account alone and would find it even without the scheme's name.
            EXPECT_THAT(message, Not(HasSubstr(sent.substr(6))));
            EXPECT_THAT(message, Not(HasSubstr(test::kCouchPassword)));
            EXPECT_THAT(message, Not(HasSubstr("anna-s3cret")));
            EXPECT_THAT(message, Not(HasSubstr(anna)));
            // The absence checks above would also pass on an empty message. This one demands that
            // the mask, or the notice that the words were withheld, really stands there.
            EXPECT_THAT(message, HasSubstr(shown));
        }
    }
}

// A short or common password stands in many texts as an ordinary word: the server's words
// that hold it are withheld whole, never shown with gaps; texts of the client's own and server
// words without it read exactly as with a password that stands nowhere.
TEST_F(HostileServerTest, AShortOrCommonPasswordIsNeverSpelledOutByGaps) {
    // The port is picked once, before the passwords are tried, so a message that names the address
    // reads the same for each of them.
    const std::string stoppedUrl = "http://127.0.0.1:" + std::to_string(test::FreePort());
    struct Case {
        const char* name;
        ScriptedReply reply;
        std::function<void(TCouchDBIndy&)> call;
        // The server's words follow this text of the client's own; nullptr: no server words.
        const char* ownPrefix;
        const char* withheld;
    };
    const Case cases[] = {
        {"missing document", replies::NotFound(), [](TCouchDBIndy& c) { c.GetDocument("morvena-jobs", "job-one"); },
         nullptr, nullptr},
        {"conflict", replies::Conflict(),
         [](TCouchDBIndy& c) {
             CouchJson doc = {{"_id", "job-one"}, {"file", "no"}};
             c.SaveDocument("morvena-jobs", doc);
         },
         nullptr, nullptr},
        {"forbidden reason", replies::Forbidden(), [](TCouchDBIndy& c) { c.GetDocument("morvena-jobs", "job-one"); },
         "", "Access forbidden (the server's words are withheld: they held a password)"},
        {"status error", replies::Unauthorized(), [](TCouchDBIndy& c) { c.GetDocument("morvena-jobs", "job-one"); }, "",
         "HTTP status 401 (the server's words are withheld: they held a password)"},
        {"changes feed refusal", replies::NotFound("Database does not exist."),
         [](TCouchDBIndy& c) { c.WatchChangesFeedExtended("morvena-jobs", "0", "normal", "", false, 5000); }, "",
         "Changes feed answered status 404 (the server's words are withheld: they held a password)"},
        {"reply that is not JSON", ScriptedReply::Text(200, "<html>no couch</html>"),
         [](TCouchDBIndy& c) { c.GetDocument("morvena-jobs", "job-one"); }, "Unknown data error: ",
         "Unknown data error: Reply is not JSON text (the server's words are withheld: they held a password)"},
    };
    // The account is set before the client is made, and each call makes a new client, so nothing
    // of the previous password carries over into the next message.
    const auto messageWith = [&](const std::string& password, const Case& c) {
        test::UseTestAccount("admin", password);
        server.SetHandler([&](const ScriptedRequest&) { return c.reply; });
        TCouchDBIndy client(server.Url());
        return ErrorOf([&] { c.call(client); });
    };
    // curl names the milliseconds that the refusal took, which differ from one try to the next.
    const auto stoppedMessageWith = [&](const std::string& password) {
        test::UseTestAccount("admin", password);
        TCouchDBIndy client(stoppedUrl);
        std::string message = ErrorOf([&] { client.GetDatabaseInfo("morvena-jobs"); });
        // Given "failed after 12 ms", the first find answers 6 and the second 15; the nine
        // characters from 6 are replaced, which gives "failed after N ms". Without " after " the
        // second search starts at npos and also finds nothing, so the message stays as it is.
        const std::size_t after = message.find(" after ");
        const std::size_t ms = message.find(" ms", after);
        if (after != std::string::npos && ms != std::string::npos) message.replace(after, ms - after, " after N");
        return message;
    };
    // This password stands in none of the texts used here, so the message it gives is the full
    // wording against which the others are compared.
    const std::string unseen = "Qx7-unseen-9Zk";
    // The words are taken from the surrounding texts: "jobs" and "one" from morvena-jobs and
    // job-one, "file" and "no" from the saved document, "401" from a status. "admin" is the user's
    // name as well.
    for (const char* password : {"e", "no", "file", "jobs", "one", "401", "Database", "admin"}) {
        SCOPED_TRACE(password);
        EXPECT_EQ(stoppedMessageWith(password), stoppedMessageWith(unseen)) << "server stopped";
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            const std::string plain = messageWith(unseen, c);
            // The search starts behind the client's own words. For "Unknown data error: " that is
            // position 20, so the "no" inside "Unknown" does not count. A null prefix ends the
            // condition at once, before a string_view could be made from it, and the plain message
            // is expected.
            const bool holds =
                c.ownPrefix && plain.find(password, std::string_view(c.ownPrefix).size()) != std::string::npos;
            // Equality of the whole message is required: either the complete notice or the
            // untouched wording, never a text with single words cut out.
            EXPECT_EQ(messageWith(password, c), holds ? c.withheld : plain);
        }
    }
}

// A 401 arrives as EHttpStatusError, which carries the status line in what() and the server's body
// in ReplyBody(). The test checks that hiding credentials changes neither the class nor the status
// code.
TEST_F(HostileServerTest, AStatusErrorKeepsItsClassAndCarriesAMaskedBody) {
    TCouchDBIndy client(server.Url());
    server.SetHandler([](const ScriptedRequest& request) { return ScriptedReply::Text(401, request.Echo()); });
    try {
        client.GetDocument("db", "doc");
        // Reached when nothing was thrown. ADD_FAILURE does not throw, so it cannot end up in the
        // handler below by mistake.
        ADD_FAILURE() << "no exception";
    } catch (const EHttpStatusError& error) {
        EXPECT_EQ(error.StatusCode(), 401);
        EXPECT_THAT(error.ReplyBody(), HasSubstr("Authorization: *****"));
    }
    // The status line and the body are judged each on its own.
    server.SetHandler([](const ScriptedRequest&) {
        return ScriptedReply::Text(401, std::string("the password ") + test::kCouchPassword + " is old");
    });
    try {
        client.GetDocument("db", "doc");
        ADD_FAILURE() << "no exception";
    } catch (const EHttpStatusError& error) {
        // The status line holds no password and stays as it came, while the body, which spells the
        // password out as a plain word, is replaced whole.
        EXPECT_STREQ(error.what(), "HTTP/1.1 401 Unauthorized");
        EXPECT_EQ(error.ReplyBody(), "HTTP status 401 (the server's words are withheld: they held a password)");
    }
}

// --- redirects

TEST_F(HostileServerTest, OnlyReadsFollowRedirectsAndOnlyWithinTheServer) {
    ScriptedServer elsewhere("127.0.0.2", 0);
    elsewhere.SetHandler([](const ScriptedRequest&) { return ScriptedReply::Json(200, {{"ok", true}}); });
    TCouchDBIndy client(server.Url());
    // Status 307 asks for the same method and body to be sent again at the new address. A client
    // that obeyed would hand over the document, and perhaps the account, to the target.
    const auto redirectTo = [](const std::string& target) {
        return ScriptedReply::Json(307, {{"moved", true}}).WithHeader("Location", target);
    };
    struct Case {
        const char* name;
        std::string target;
        std::function<void()> call;
    };
    const std::string otherHost = elsewhere.Url() + "/db/doc";
    // Host and port are those of the first server, so the scheme is the single difference that can
    // cause the refusal.
    const std::string otherScheme = "https://127.0.0.1:" + std::to_string(server.Port()) + "/db/doc";
    CouchJson doc = {{"_id", "doc"}, {"v", 1}};
    // The cases vary one condition at a time: the first two are reads that leave the server, the
    // third is a write that stays within it. The rest are writes and a feed whose target is
    // another host.
    const Case refused[] = {
        {"GET to another host", otherHost, [&] { client.GetDocument("db", "doc"); }},
        {"GET to another scheme", otherScheme, [&] { client.GetDocument("db", "doc"); }},
        {"POST within the server", "/db2", [&] { client.SaveDocument("db", doc); }},
        {"POST elsewhere", otherHost, [&] { client.SaveDocument("db", doc); }},
        {"PUT elsewhere", otherHost, [&] { client.CreateDatabase("db"); }},
        {"DELETE elsewhere", otherHost, [&] { client.DeleteDocument("db", "doc", "1-a"); }},
        {"session elsewhere", otherHost, [&] { client.AuthenticateUser("anna", "pw"); }},
        {"feed elsewhere", otherHost, [&] { client.WatchChangesFeedExtended("db", "1", "normal", "", false, 5000); }},
    };
    for (const auto& [name, target, call] : refused) {
        SCOPED_TRACE(name);
        server.ClearRequests();
        server.SetHandler([&](const ScriptedRequest&) { return redirectTo(target); });
        EXPECT_THAT(ErrorOf(call), HasSubstr("Redirect not followed: HTTP/1.1 307"));
        // Counted at the redirecting server, this shows for "POST within the server" that /db2 was
        // never asked, since that request would have arrived here too.
        EXPECT_EQ(server.RequestCount(), 1u) << "nothing is sent again";
    }
    server.SetHandler([&](const ScriptedRequest&) { return redirectTo(otherHost); });
    // A HEAD reports a redirect it may not follow as false, where the GET above raised an error.
    EXPECT_FALSE(client.IsDocumentAvailable("db", "doc")) << "a HEAD elsewhere is a refusal";
    // This server's count was never cleared, so the zero covers the eight cases of the loop and
    // the HEAD after them.
    EXPECT_EQ(elsewhere.RequestCount(), 0u) << "no request and no account went to another server";

    // A read within the server is followed, with the account.
    server.ClearRequests();
    server.SetHandler([&](const ScriptedRequest& request) {
        if (request.Path() == "/db/doc") return redirectTo("/db/moved");
        return ScriptedReply::Json(200, {{"_id", "moved"}});
    });
    EXPECT_EQ(client.GetDocument("db", "doc"), CouchJson({{"_id", "moved"}}));
    EXPECT_TRUE(client.IsDocumentAvailable("db", "doc"));
    // Both reads take two requests: GET /db/doc, GET /db/moved, HEAD /db/doc, HEAD /db/moved.
    // Positions 1 and 3 are therefore the followed ones, and they must keep their method.
    ASSERT_EQ(server.RequestCount(), 4u);
    EXPECT_EQ(server.Requests()[1].method, "GET");
    EXPECT_EQ(server.Requests()[1].Header("Authorization"),
              test::BasicAuthorization(test::kCouchUser, test::kCouchPassword));
    EXPECT_EQ(server.Requests()[3].method, "HEAD");
}

}  // namespace
}  // namespace mv
