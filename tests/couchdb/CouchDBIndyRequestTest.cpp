// The HTTP client against a scripted server: the request routine, its error mapping, retry and
// recovery, the query parameters, the changes feeds' read time-outs and the operations that a
// CouchDB-compatible test server cannot show.

#include "couchdb/CouchDBIndy.h"
#include "couchdb/detail/AttachmentAddress.h"

#include "tests/couchdb/CouchTestAccount.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

namespace mv {
namespace {

using namespace std::chrono_literals;
using test::ScriptedReply;
using test::ScriptedRequest;
using test::ScriptedServer;
using testing::HasSubstr;
using testing::StartsWith;
namespace replies = test::couch_replies;
using Clock = std::chrono::steady_clock;

// The default body {"ok": true} is what the operations that answer a bool take for success; tests
// that want false from a status of 200 pass an empty object.
ScriptedReply Ok(const CouchJson& body = {{"ok", true}}) { return ScriptedReply::Json(200, body); }

/// Runs `action` and answers the exception it threw; fails the test when it threw none.
template <typename E>
E CaughtFrom(const std::function<void()>& action) {
    // The handler for E has to stand first, since the first one that matches wins and
    // std::exception would match it too. E is returned as a copy. In the two other outcomes there
    // is no E to answer, so after recording the failure the function throws, which ends the test.
    try {
        action();
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "other exception: " << other.what();
        throw;
    }
    ADD_FAILURE() << "no exception";
    throw std::logic_error("no exception");
}

long long MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Setting the account in a constructor lets a fixture do it by declaring a member. Nothing is put
// back at the end.
struct AccountScope {
    AccountScope() { test::UseTestAccount(); }
};

// The order of the members matters: they are built from top to bottom, so the account is set and
// the server listens before the client is made from its address. They are destroyed in reverse,
// the client before the server.
class CouchDBIndyRequestTest : public testing::Test {
protected:
    AccountScope account;
    ScriptedServer server;
    TCouchDBIndy client{server.Url()};

    // Answers a copy, which stays valid when further requests arrive. at() throws for an index
    // that was never reached, so a missing request ends the test with an error.
    test::ScriptedRequest Request(size_t index) const { return server.Requests().at(index); }
};

// --- root address and query parameters

TEST(CouchDBIndyTest, RootAddressEndsWithExactlyOneSlash) {
    test::UseTestAccount();
    EXPECT_EQ(TCouchDBIndy("http://127.0.0.1:5984").RootURL(), "http://127.0.0.1:5984/");
    EXPECT_EQ(TCouchDBIndy("http://127.0.0.1:5984/").RootURL(), "http://127.0.0.1:5984/");
    EXPECT_EQ(TCouchDBIndy("").RootURL(), "/");
}

// A text without a leading number gives 0, and so does 99999999999, which exceeds the largest
// 32-bit value 2,147,483,647. The empty text is the one input here that raises an error.
TEST(CouchDBIndyTest, ReturnNumericRevisionReadsTheNumberBeforeTheFirstDash) {
    EXPECT_EQ(TCouchDBIndy::ReturnNumericRevision("3-abc"), 3);
    EXPECT_EQ(TCouchDBIndy::ReturnNumericRevision("12"), 12);
    EXPECT_EQ(TCouchDBIndy::ReturnNumericRevision("x-1"), 0);
    EXPECT_EQ(TCouchDBIndy::ReturnNumericRevision("99999999999-a"), 0) << "not a 32-bit number";
    EXPECT_THROW(TCouchDBIndy::ReturnNumericRevision(""), std::invalid_argument);
}

TEST_F(CouchDBIndyRequestTest, QueuesEncodedValuesWithUnencodedNames) {
    // In the values the space becomes '+' and the quotation mark %22, while the name "a b" goes in
    // untouched. Names must therefore already be fit for an address.
    client.AddQueryParam("key", "abc def");
    client.AddQueryParam("startkey", "\"job\"");
    client.AddQueryParam("a b", "1");
    EXPECT_EQ(client.GetQueryParams(), "key=abc+def&startkey=%22job%22&a b=1");
    client.StartQuery();
    EXPECT_EQ(client.GetQueryParams(), "");
}

TEST_F(CouchDBIndyRequestTest, QueuedParametersGoIntoTheNextRequestOnly) {
    server.SetHandler([](const auto&) { return Ok({{"rows", CouchJson::array()}}); });
    client.AddQueryParam("a", "1");
    client.AddQueryParam("b", "2");
    client.GetAllDocs("db");
    client.GetAllDocs("db");
    // StartQuery empties the queue, so c=3 is not seen in the third request.
    client.AddQueryParam("c", "3");
    client.StartQuery();
    client.GetAllDocs("db");
    EXPECT_EQ(Request(0).target, "/db/_all_docs?a=1&b=2");
    EXPECT_EQ(Request(1).target, "/db/_all_docs");
    EXPECT_EQ(Request(2).target, "/db/_all_docs");
}

// The parameters are gone once the request was sent, whatever came back. Otherwise the revision
// meant for one document would slip into the next request.
TEST_F(CouchDBIndyRequestTest, AFailedRequestConsumesItsParameters) {
    server.Enqueue({replies::NotFound(), Ok()});
    client.AddQueryParam("rev", "1-a");
    EXPECT_THROW(client.GetDocument("db", "doc"), ECouchError_NotFound);
    client.GetDocument("db", "doc");
    EXPECT_EQ(Request(0).target, "/db/doc?rev=1-a");
    EXPECT_EQ(Request(1).target, "/db/doc");
}

TEST_F(CouchDBIndyRequestTest, OperationsWithTheirOwnRequestLeaveParametersPending) {
    // One reply serves the three calls: the feeds read "results" from it and the view reads
    // "rows".
    server.SetHandler([](const auto&) { return Ok({{"results", CouchJson::array()}, {"rows", CouchJson::array()}}); });
    // The limit passes both feeds unused and is still there for GetView, because the feeds build
    // their own query strings.
    client.AddQueryParam("limit", "1");
    client.WatchChangesFeedExtended("db", "12", "normal", "", false, 2000);
    client.WatchChangesFeed("db", "12");
    client.GetView("db", "d", "v");
    EXPECT_EQ(Request(0).target, "/db/_changes?feed=normal&since=12&include_docs=false");
    EXPECT_EQ(Request(1).target, "/db/_changes?feed=longpoll&since=12");
    EXPECT_EQ(Request(2).target, "/db/_design/d/_view/v?limit=1");
}

// --- error mapping

TEST_F(CouchDBIndyRequestTest, MapsErrorStatusesToTheErrorClasses) {
    // Each check receives the action and runs it itself, so it can name the exception class it
    // expects as a template argument.
    struct Case {
        ScriptedReply reply;
        std::function<void(const std::function<void()>&)> check;
    };
    auto get = [this] {
        client.AddQueryParam("x", "1");  // never part of the message
        client.GetDocument("db", "doc");
    };
    // Bad request, forbidden, not found and precondition failed have classes of their own; 401 and
    // 405 arrive as EHttpStatusError with the code. A 403 without a reason gives an empty message
    // and not a made-up one.
    std::vector<Case> cases = {
        {replies::BadRequest(),
         [](auto act) { EXPECT_STREQ(CaughtFrom<ECouchError_BadRequest>(act).what(), "Bad request: db/doc"); }},
        {replies::Forbidden("Only admins."),
         [](auto act) { EXPECT_STREQ(CaughtFrom<ECouchError_Forbidden>(act).what(), "Only admins."); }},
        {ScriptedReply::Json(403, {{"error", "forbidden"}}),
         [](auto act) { EXPECT_STREQ(CaughtFrom<ECouchError_Forbidden>(act).what(), ""); }},
        {replies::NotFound(),
         [](auto act) { EXPECT_STREQ(CaughtFrom<ECouchError_NotFound>(act).what(), "Resource not found: db/doc"); }},
        {replies::PreconditionFailed(),
         [](auto act) { EXPECT_STREQ(CaughtFrom<ECouchError_DbExists>(act).what(), "Database exists: db/doc"); }},
        {replies::Unauthorized(),
         [](auto act) {
             auto error = CaughtFrom<EHttpStatusError>(act);
             EXPECT_EQ(error.StatusCode(), 401);
             EXPECT_THAT(error.what(), StartsWith("HTTP/1.1 401"));
             EXPECT_THAT(error.ReplyBody(), HasSubstr("unauthorized"));
         }},
        {replies::Error(405, "method_not_allowed", "Only GET"),
         [](auto act) { EXPECT_EQ(CaughtFrom<EHttpStatusError>(act).StatusCode(), 405); }},
    };
    for (auto& [reply, check] : cases) {
        SCOPED_TRACE(reply.status);
        server.Enqueue(reply);
        check(get);
    }
    // Seven cases must make exactly seven requests, so none of these statuses may lead to a second
    // try.
    EXPECT_EQ(server.RequestCount(), cases.size()) << "no retries";
}

TEST_F(CouchDBIndyRequestTest, ConflictNamesThePathAndThePostedBody) {
    server.Enqueue(replies::Conflict());
    CouchJson doc = {{"_id", "job"}, {"_rev", "1-a"}, {"v", 1}};
    auto error = CaughtFrom<ECouchError_Conflict>([&] { client.SaveDocument("db", doc); });
    // The message is built from the path and the body as posted, which here equals the caller's
    // document because its revision was not empty.
    EXPECT_EQ(std::string(error.what()), "Conflict: db " + doc.dump());
}

TEST_F(CouchDBIndyRequestTest, ConflictMessageKeepsPasswordsOut) {
    server.Enqueue(replies::Conflict());
    CouchJson user = {{"name", "anna"}, {"password", "anna-pw"}};
    auto error = CaughtFrom<ECouchError_Conflict>([&] { client.CreateUser(user); });
    // The colon of the user's id is written %3A in the path that the message quotes.
    EXPECT_THAT(error.what(), StartsWith("Conflict: _users/org.couchdb.user%3Aanna {"));
    EXPECT_THAT(error.what(), testing::Not(HasSubstr("anna-pw")));
    EXPECT_EQ(Request(0).Json()["password"], "anna-pw") << "the request itself is unchanged";
}

TEST_F(CouchDBIndyRequestTest, RepliesThatAreNotJsonOrNotUtf8AreUnknownDataErrors) {
    // Both replies come with a successful status, so the failure arises in reading the text; the
    // fixed prefix marks errors of that kind.
    for (auto reply : {replies::NotJson(), replies::NotUtf8()}) {
        server.Enqueue(reply);
        auto error = CaughtFrom<std::runtime_error>([&] { client.GetDocument("db", "doc"); });
        EXPECT_THAT(error.what(), StartsWith("Unknown data error: "));
    }
}

TEST_F(CouchDBIndyRequestTest, RepliesNestedTooDeeplyAreUnknownDataErrors) {
    // The text is just 600,009 bytes long but nests 300,000 arrays, so depth and not size has to
    // be what refuses it. The message gives the limit as 512 levels.
    const int depth = 300'000;
    const std::string rows = R"({"rows":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    server.Enqueue(ScriptedReply::Text(200, rows, "application/json"));
    auto error = CaughtFrom<std::runtime_error>([&] { client.GetView("db", "jobs", "timestamp"); });
    EXPECT_STREQ(error.what(), "Unknown data error: JSON text nested deeper than 512 levels");
    // A 403 whose reason cannot be read has an empty reason.
    server.Enqueue(ScriptedReply::Text(403, R"({"reason":"x","deep":)" + rows + "}", "application/json"));
    EXPECT_STREQ(CaughtFrom<ECouchError_Forbidden>([&] { client.GetView("db", "jobs", "timestamp"); }).what(), "");
}

TEST_F(CouchDBIndyRequestTest, RefusalsKeepSecretsOutWhateverTheServerEchoes) {
    // A long run of ordinary text behind the password: the expected message holds none of it, so
    // the words are dropped as a whole and not cut around the password.
    const std::string run(40'000, 'a');
    // The replies are used by three requests: the refused GET, then the task list and the
    // cancelling post that CancelReplications sends.
    server.Enqueue({replies::Forbidden("user admin with password couch-s3cret " + run),
                    Ok(CouchJson::array({{{"source", "http://admin:*****@h/a"}, {"target", "b"}}})),
                    replies::Conflict()});
    auto forbidden = CaughtFrom<ECouchError_Forbidden>([&] { client.GetDocument("db", "doc"); });
    EXPECT_STREQ(forbidden.what(), "Access forbidden (the server's words are withheld: they held a password)");
    // The empty address and "none" keep the server and the user. The new password contains '@',
    // '/', '?', '#' and a quotation mark, characters that look like borders inside an address.
    client.SetNewCredentials("", "none", "p@ss/w?rd#\"x");
    // The client puts the password in place of the mask in the task's source before posting it.
    // The message then has to hide everything up to the last '@' of the account part; stopping at
    // the '@' inside the password would show "ss/w?rd".
    auto conflict = CaughtFrom<ECouchError_Conflict>([&] { client.CancelReplications(); });
    EXPECT_EQ(std::string(conflict.what()),
              R"(Conflict: _replicate {"cancel":true,"continuous":true,"create_target":true,)"
              R"("source":"http://*****@h/a","target":"b"})");
}

TEST_F(CouchDBIndyRequestTest, AnEmptyReplyReadsAsEmptyObject) {
    // An empty text is not valid JSON, so this reply needs its own treatment instead of ending as
    // a data error.
    server.Enqueue(ScriptedReply::Text(200, "", "application/json"));
    EXPECT_EQ(client.GetDocument("db", "doc"), CouchJson::object());
}

// --- retry after a server error

TEST_F(CouchDBIndyRequestTest, RetriesGetAndPostOnceAfterServerError) {
    // The same reply serves both cases, but the expected results differ: GetDocument answers it
    // whole, PostView just its rows.
    const CouchJson rows = {{"rows", {{{"key", 1}}}}};
    struct Case {
        const char* method;
        std::function<CouchJson()> call;
        CouchJson expected;
    };
    std::vector<Case> cases = {
        {"GET", [&] { return client.GetDocument("db", "doc"); }, rows},
        {"POST",
         [&] {
             return client.PostView("db", "d", "v", {{"keys", {1, 2}}});
         },
         rows["rows"]},
    };
    for (const auto& [method, call, expected] : cases) {
        SCOPED_TRACE(method);
        server.ClearRequests();
        server.Enqueue({replies::ServerError(), Ok(rows)});
        client.AddQueryParam("reduce", "false");
        auto start = Clock::now();
        EXPECT_EQ(call(), expected);
        // The second try comes after a pause, so the call takes at least 100 ms.
        EXPECT_GE(MillisecondsSince(start), 100);
        ASSERT_EQ(server.RequestCount(), 2u);
        EXPECT_EQ(Request(1).method, method);
        // The queued parameters were used up by the first try but must appear in the second one
        // too, as must the body. Otherwise the retry would ask a different question.
        EXPECT_EQ(Request(1).target, Request(0).target);
        EXPECT_THAT(Request(1).target, HasSubstr("?reduce=false"));
        EXPECT_EQ(Request(1).body, Request(0).body);
    }
}

// After the second try no error is translated any more: a 404 stays an EHttpStatusError instead of
// becoming the not-found class, and broken JSON arrives as the parser's own error without the
// usual prefix.
TEST_F(CouchDBIndyRequestTest, AFailedRetryReachesTheCallerUnmapped) {
    server.Enqueue({replies::ServerError(), replies::ServerError()});
    EXPECT_EQ(CaughtFrom<EHttpStatusError>([&] { client.GetDocument("db", "doc"); }).StatusCode(), 500);

    server.Enqueue({replies::ServerError(), replies::NotFound()});
    EXPECT_EQ(CaughtFrom<EHttpStatusError>([&] { client.GetDocument("db", "doc"); }).StatusCode(), 404);

    server.Enqueue({replies::ServerError(), replies::NotJson()});
    EXPECT_THROW(client.GetDocument("db", "doc"), CouchJson::parse_error);
    // Three calls with two requests each: a failed second try is never followed by a third.
    EXPECT_EQ(server.RequestCount(), 6u);
}

TEST_F(CouchDBIndyRequestTest, DeletingAMissingDatabaseAnswersFalse) {
    // The 404 is turned into the answer false, where most reads in this suite raise
    // ECouchError_NotFound for it.
    server.Enqueue({replies::NotFound(), Ok()});
    EXPECT_FALSE(client.DeleteDatabase("db"));
    EXPECT_TRUE(client.DeleteDatabase("db"));
    EXPECT_EQ(Request(0).method + " " + Request(0).target, "DELETE /db");
}

TEST_F(CouchDBIndyRequestTest, PutAndDeleteAreNotRetried) {
    // Two error replies are queued for two calls. Had the PUT been tried again, it would have used
    // both and the DELETE would have found none.
    server.Enqueue({replies::ServerError(), replies::ServerError()});
    EXPECT_EQ(CaughtFrom<EHttpStatusError>([&] { client.CreateDatabase("db"); }).StatusCode(), 500);
    EXPECT_EQ(CaughtFrom<EHttpStatusError>([&] { client.DeleteDatabase("db"); }).StatusCode(), 500);
    ASSERT_EQ(server.RequestCount(), 2u);
    EXPECT_EQ(Request(0).method, "PUT");
    EXPECT_EQ(Request(1).method, "DELETE");
}

// --- HEAD

TEST_F(CouchDBIndyRequestTest, HeadAnswersFalseForEveryErrorStatus) {
    for (auto reply : {replies::NotFound(), replies::ServerError(), replies::Unauthorized()}) {
        SCOPED_TRACE(reply.status);
        // The reply is queued twice, once for the database question and once for the document
        // question.
        server.Enqueue({reply, reply});
        EXPECT_FALSE(client.IsDatabaseAvailable("db x"));
        EXPECT_FALSE(client.IsDocumentAvailable("db", "a/b"));
    }
    EXPECT_FALSE(client.IsDocumentAvailable("db", "")) << "no request for an empty id";
    // Three statuses with two questions each make six requests; the empty id adds none.
    ASSERT_EQ(server.RequestCount(), 6u) << "a HEAD is never retried";
    EXPECT_EQ(Request(0).method, "HEAD");
    EXPECT_EQ(Request(0).target, "/db%20x") << "the database name goes as given";
    // The slash inside a document id becomes %2F, so that it does not open a new path segment.
    EXPECT_EQ(Request(1).target, "/db/a%2Fb");
}

TEST_F(CouchDBIndyRequestTest, HeadAnswersTrueForSuccess) {
    server.SetHandler([](const auto&) { return Ok(); });
    EXPECT_TRUE(client.IsDatabaseAvailable("db"));
    EXPECT_TRUE(client.IsDocumentAvailable("db", "doc"));
}

TEST_F(CouchDBIndyRequestTest, DocumentRevisionIsTheETagWithoutQuotes) {
    // The second reply has an ETag although its status is 404, which shows that the status is
    // looked at before the header is believed.
    server.Enqueue({Ok().WithHeader("ETag", "\"3-abc\""), replies::NotFound().WithHeader("ETag", "\"junk\""), Ok()});
    EXPECT_EQ(client.GetDocumentRevision("db", "doc"), "3-abc");
    EXPECT_EQ(client.GetDocumentRevision("db", "doc"), "") << "a missing document";
    EXPECT_EQ(client.GetDocumentRevision("db", "doc"), "") << "no ETag";
}

// --- lost connections

TEST(CouchDBIndyUnreachableTest, ServerOffWithAOneLineMessage) {
    test::UseTestAccount();
    // Nothing listens on the free port, so connecting fails without an answer.
    TCouchDBIndy client("http://127.0.0.1:" + std::to_string(test::FreePort()));
    auto error = CaughtFrom<ECouchError_ServerOff>([&] { client.GetDatabaseInfo("db"); });
    std::string message = error.what();
    EXPECT_THAT(message, StartsWith("Database server is stopped: "));
    EXPECT_EQ(message.find_first_of("\r\n\t"), std::string::npos);
    // Cutting the message behind its last character that is not a blank must change nothing, which
    // means it has no trailing blanks.
    EXPECT_EQ(message, message.substr(0, message.find_last_not_of(' ') + 1));
    EXPECT_THAT(message, testing::Not(HasSubstr(test::kCouchPassword)));

    // A HEAD answers false for an error status, but a server that cannot be reached is raised:
    // false would claim that the document is missing.
    EXPECT_THROW(client.IsDatabaseAvailable("db"), ECouchError_ServerOff);
    EXPECT_THROW(client.IsDocumentAvailable("db", "doc"), ECouchError_ServerOff);
    // These two do not raise when the server is off; they answer the empty list and the empty
    // text.
    EXPECT_EQ(client.GetAllDBs(), CouchJson::array());
    EXPECT_EQ(client.GetDocumentRevision("db", "doc"), "");
}

TEST_F(CouchDBIndyRequestTest, ALostConnectionBringsTheConfiguredAccountBack) {
    ScriptedReply lastBeforeReset = Ok();
    lastBeforeReset.closeAfter = true;  // the reset then hits a fresh connection, which curl does not retry
    // The replies belong to the first GET, the COPY (which also closes the connection), the GET
    // that is reset and the GET after the recovery.
    server.Enqueue({Ok(), std::move(lastBeforeReset), ScriptedReply::ResetConnection(), Ok()});

    client.SetNewCredentials("", "other", "other-pw");
    client.GetDocument("db", "doc");
    // This COPY sets a Destination header that remains on the client, which the checks below use
    // to see when the client was replaced.
    EXPECT_TRUE(client.CopyDocument("db", "doc", "copy"));
    EXPECT_THROW(client.GetDocument("db", "doc"), ECouchError_ServerOff);
    client.GetDocument("db", "doc");

    ASSERT_EQ(server.RequestCount(), 4u);
    // The four requests show the change: the first carries the account set by hand, the third
    // still has the copy's header, and the fourth has the configured account and no leftover
    // header.
    EXPECT_EQ(Request(0).Header("Authorization"), test::BasicAuthorization("other", "other-pw"));
    EXPECT_EQ(Request(1).Header("Destination"), "copy");
    EXPECT_EQ(Request(2).Header("Destination"), "copy") << "copy settings stay until the client is replaced";
    EXPECT_EQ(Request(3).Header("Authorization"), test::BasicAuthorization(test::kCouchUser, test::kCouchPassword));
    EXPECT_EQ(Request(3).Header("Destination"), "");
    EXPECT_EQ(Request(3).target, "/db/doc") << "the root stays";
}

TEST_F(CouchDBIndyRequestTest, SetNewCredentialsKeepsWhatIsGivenAsNone) {
    server.SetHandler([](const auto&) { return Ok(); });
    // "none" means "leave as it is" for the user and for the password, and the empty address does
    // the same for the server. The request must therefore look as if nothing had been set.
    client.SetNewCredentials("", "none", "none");
    client.GetDocument("db", "doc");
    ScriptedServer other;
    other.SetHandler([](const auto&) { return Ok(); });
    // Here the server and the password change while the user stays, so each of the three values is
    // handled by itself.
    client.SetNewCredentials(other.Url(), "none", "pw2");
    client.GetDocument("db", "doc");
    EXPECT_EQ(Request(0).Header("Authorization"), test::BasicAuthorization(test::kCouchUser, test::kCouchPassword));
    ASSERT_EQ(other.RequestCount(), 1u);
    EXPECT_EQ(other.Requests()[0].Header("Authorization"), test::BasicAuthorization(test::kCouchUser, "pw2"));
}

TEST(CouchDBIndyAccountTest, AnEmptyUserSendsNoAuthorization) {
    test::UseTestAccount("", "");
    ScriptedServer server;
    server.SetHandler([](const auto&) { return Ok(); });
    TCouchDBIndy client(server.Url());
    client.GetDocument("db", "doc");
    EXPECT_FALSE(test::HasHeader(server.Requests().at(0).headers, "Authorization"));
    // The account is set for more than this one client, so the usual one is put back at the end.
    test::UseTestAccount();
}

TEST_F(CouchDBIndyRequestTest, RoutineSendsJsonContentTypeAndReusesTheConnection) {
    server.SetHandler([](const auto&) { return Ok(); });
    client.CompactDatabase("db");
    client.GetDocument("db", "doc");
    EXPECT_EQ(Request(0).target, "/db/_compact");
    EXPECT_EQ(Request(0).Header("Content-Type"), "application/json");
    // The compaction is a POST without a body, and its length has to be stated as 0 all the same.
    EXPECT_EQ(Request(0).Header("Content-Length"), "0");
    // Two requests over one connection: the client keeps it open between operations.
    EXPECT_EQ(server.ConnectionCount(), 1u);
}

// --- changes feeds

TEST_F(CouchDBIndyRequestTest, ChangesFeedsGiveUpAfterTheirReadTimeOut) {
    struct Case {
        const char* name;
        std::function<void()> call;
        long long timeoutMs;
        std::string target;
    };
    // The extended feed takes its time-out of 700 ms from the caller, while the long poll has a
    // fixed one of 3000 ms.
    std::vector<Case> cases = {
        {"extended", [&] { client.WatchChangesFeedExtended("db", "12", "normal", "", false, 700); }, 700,
         "/db/_changes?feed=normal&since=12&include_docs=false"},
        {"longpoll", [&] { client.WatchChangesFeed("db", "5"); }, 3000, "/db/_changes?feed=longpoll&since=5"},
    };
    for (const auto& [name, call, timeoutMs, target] : cases) {
        SCOPED_TRACE(name);
        server.ClearRequests();
        // The reply would come 1500 ms after the time-out. A client that ignored its limit would
        // read it normally and throw nothing, so the test cannot pass by accident.
        server.Enqueue(replies::Slow(std::chrono::milliseconds(timeoutMs + 1500)));
        auto start = Clock::now();
        EXPECT_THROW(call(), EHttpReadTimeout);
        auto elapsed = MillisecondsSince(start);
        // Together the two bounds say that the feed waited its full time and gave up before the
        // reply came: between 700 and 2200 ms for the first case.
        EXPECT_GE(elapsed, timeoutMs);
        EXPECT_LT(elapsed, timeoutMs + 1500);
        // One request shows that a feed which ran out of time is not sent again.
        ASSERT_EQ(server.RequestCount(), 1u);
        EXPECT_EQ(Request(0).target, target);
    }
}

TEST_F(CouchDBIndyRequestTest, AfterAFeedTimeOutTheConnectionIsNewAndTheRoutineWaitsWithoutLimit) {
    // The first feed opens connection one, the second runs into its 500 ms there, and the GET
    // needs 1000 ms on connection two. Its success shows that the feed's limit does not stay
    // behind for the request routine.
    server.Enqueue({Ok({{"results", CouchJson::array()}}), replies::Slow(2000ms), replies::Slow(1000ms)});
    client.WatchChangesFeedExtended("db", "1", "normal", "", false, 500);
    EXPECT_THROW(client.WatchChangesFeedExtended("db", "1", "normal", "", false, 500), EHttpReadTimeout);
    EXPECT_EQ(client.GetDocument("db", "doc"), CouchJson({{"ok", true}}));
    EXPECT_EQ(server.ConnectionCount(), 2u);
}

TEST_F(CouchDBIndyRequestTest, AStopEndsAWaitingRequestAtOnceAndRefusesTheNextOnes) {
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const Case cases[] = {
        {"request routine", [&] { client.GetDocument("db", "doc"); }},
        {"changes feed", [&] { client.WatchChangesFeedExtended("db", "1", "normal", "", false, 600'000); }},
    };
    for (const auto& [name, call] : cases) {
        SCOPED_TRACE(name);
        server.ClearRequests();
        server.Enqueue(replies::Slow(std::chrono::hours(1)));
        // Each case gets a new stop source. Its token replaces the one of the case before, which
        // is already stopped and would refuse the request at once.
        std::stop_source stop;
        client.SetStopToken(stop.get_token());
        // Carries the exception from the waiting thread to this one. It is written there and read
        // after join(), so no lock is needed.
        std::exception_ptr raised;
        std::jthread waiting([&] {
            try {
                call();
            } catch (...) {
                raised = std::current_exception();
            }
        });
        // The stop must hit a request that is already waiting, so the test first waits for it to
        // reach the server. The result is checked after join(): an assertion here would leave the
        // test while the thread still hangs in its call, and the jthread's destructor would wait
        // for it.
        const bool sent = server.WaitForRequests(1, 30s);
        const auto stopped = Clock::now();
        stop.request_stop();
        waiting.join();
        ASSERT_TRUE(sent);
        // The reply is an hour away and the feed's own limit is 600 seconds, so an end within 10
        // seconds can come from the stop alone.
        EXPECT_LT(MillisecondsSince(stopped), 10'000);
        EXPECT_THROW(std::rethrow_exception(raised), EHttpCancelled);
        // The token stays stopped, so the same call fails again, this time before anything is
        // sent.
        EXPECT_THROW(call(), EHttpCancelled);
        EXPECT_EQ(server.RequestCount(), 1u) << "a request after the stop is not sent";
    }
}

TEST_F(CouchDBIndyRequestTest, ARoutineReadTimeOutGivesUpOnASilentServer) {
    TCouchClientOptions options;
    options.requestReadTimeoutMs = 300;
    TCouchDBIndy bounded(server.Url(), options);
    // The first reply is an hour away, so the GET can end by its 300 ms limit alone; the second
    // reply is for the GET after it.
    server.Enqueue({replies::Slow(std::chrono::hours(1)), Ok()});
    EXPECT_THROW(bounded.GetDocument("db", "doc"), EHttpReadTimeout);
    EXPECT_EQ(bounded.GetDocument("db", "doc"), CouchJson({{"ok", true}})) << "the client goes on";
}

// A server builds a view on its first query and answers only then; once its reply has begun, the
// routine's read time-out holds again, and other requests keep it throughout.
// A view query waits for its first byte past the read time-out while the server's root answers
// (the server builds the view); once the root no longer answers, it ends as any request.
TEST_F(CouchDBIndyRequestTest, AViewQueryWaitsForItsFirstByteWhileTheServerAnswers) {
    TCouchClientOptions options;
    // The delays below are set between these two limits: 1500 ms is longer than the ordinary 300
    // ms and much shorter than the 30,000 ms a view may take to begin.
    options.requestReadTimeoutMs = 300;
    options.viewFirstByteTimeoutMs = 30'000;
    TCouchDBIndy bounded(server.Url(), options);
    const CouchJson rows{{"total_rows", 1}, {"rows", CouchJson::array({{{"id", "a"}}})}};
    // The handler runs while the test thread is blocked in a call, so the flag is atomic. It also
    // stays on the fixture's server after the test body has ended, which is why it shares
    // ownership of the flag and of the queue.
    auto rootAnswers = std::make_shared<std::atomic<bool>>(true);
    auto queued = std::make_shared<std::deque<ScriptedReply>>(std::deque<ScriptedReply>{
        replies::Slow(1500ms, ScriptedReply::Json(200, rows)), replies::Slow(1500ms, ScriptedReply::Json(200, rows)),
        replies::Slow(1500ms, ScriptedReply::Json(200, rows)), replies::Slow(1500ms),
        ScriptedReply::Streamed(200, "[", 3, 1500ms), replies::Slow(20s, ScriptedReply::Json(200, rows))});
    server.SetHandler([rootAnswers, queued](const ScriptedRequest& request) {
        // Requests for the root are the client's own questions whether the server is alive. They
        // take nothing from the queue, so their number does not matter to the order of the
        // replies.
        if (request.Path() == "/") return rootAnswers->load() ? Ok() : replies::Slow(20s);
        ScriptedReply next = queued->front();
        queued->pop_front();
        return next;
    });
    EXPECT_EQ(bounded.GetView("db", "d", "v").size(), 1u);
    EXPECT_EQ(bounded.PostView("db", "d", "v", {{"keys", {"a"}}}).size(), 1u);
    EXPECT_EQ(bounded.CountViewRows("db", "d", "v"), 1);
    // An ordinary document read gets no such patience: the same 1500 ms of silence exceed its 300
    // ms.
    EXPECT_THROW(bounded.GetDocument("db", "doc"), EHttpReadTimeout);
    // The stream sends its pieces 1500 ms apart. Once the first has arrived the long wait is over,
    // and the next gap breaks the 300 ms limit.
    EXPECT_THROW(bounded.GetView("db", "d", "v"), EHttpReadTimeout) << "a begun reply that stops";
    // From now on the root also takes 20 seconds to answer, so the client must give up although
    // the 30 seconds for the first byte have not passed.
    rootAnswers->store(false);
    EXPECT_THROW(bounded.GetView("db", "d", "v"), EHttpReadTimeout) << "a server that no longer answers";
}

TEST_F(CouchDBIndyRequestTest, ChangesFeedErrorStatusRaisesItsBodyAsGeneralError) {
    server.Enqueue({replies::BadRequest("bad since"), replies::NotFound()});
    try {
        client.WatchChangesFeedExtended("db", "x", "normal", "app/f", true, 1000);
        ADD_FAILURE() << "no exception";
    } catch (const ECouchError_BadRequest&) {
        // This handler stands before the general one, so a feed error that had been mapped to a
        // class of its own is caught here and reported.
        ADD_FAILURE() << "feeds map no statuses";
    } catch (const EHttpStatusError& error) {
        // The message is the server's body word for word, with no text of the client's in front of
        // it.
        EXPECT_EQ(std::string(error.what()), replies::BadRequest("bad since").body);
        EXPECT_EQ(error.StatusCode(), 400) << "the status stays with the server's words";
    }
    // The filter's slash is sent as it is, not as %2F.
    EXPECT_EQ(Request(0).target, "/db/_changes?feed=normal&since=x&include_docs=true&filter=app/f");
    EXPECT_THROW(client.WatchChangesFeed("db", "0"), std::runtime_error);
}

// --- operations with paths a test server cannot tell apart

TEST_F(CouchDBIndyRequestTest, DocumentPathsEncodeOnlyTheDocumentId) {
    server.SetHandler([](const auto&) { return Ok(); });
    // The calls differ in their ids: none, one with a slash, one with a space. An empty id leaves
    // no trailing slash after a GET show or an update, but the posted show keeps it.
    client.GetDocument("morvena-central", "config report");
    client.GetShow("db", "d", "s", "");
    client.GetShow("db", "d", "s", "a/b");
    client.PostShow("db", "d", "s", "", {{"x", 1}});
    client.UpdateDocument("db", "cfg", "up", "", {{"x", 1}});
    client.UpdateDocument("db", "cfg", "up", "doc 1", {{"x", 1}});
    client.GetList("db", "d", "l", "v");
    client.CallDatabaseFunction("db", "_security", {{"members", CouchJson::object()}});
    std::vector<std::string> targets;
    // Method and address are joined into one text, so a single comparison checks both along with
    // the order of the requests.
    for (const auto& request : server.Requests()) targets.push_back(request.method + " " + request.target);
    EXPECT_THAT(targets,
                testing::ElementsAre("GET /morvena-central/config+report", "GET /db/_design/d/_show/s",
                                     "GET /db/_design/d/_show/s/a%2Fb", "POST /db/_design/d/_show/s/",
                                     "POST /db/_design/cfg/_update/up", "POST /db/_design/cfg/_update/up/doc+1",
                                     "GET /db/_design/d/_list/l/v", "PUT /db/_security"));
    // Index 7 is the eighth and last request, the PUT of the security object.
    EXPECT_EQ(Request(7).body, R"({"members":{}})");
}

TEST_F(CouchDBIndyRequestTest, UpdateDocumentAnswersTheNewRevisionHeader) {
    server.Enqueue({Ok().WithHeader("X-Couch-Update-NewRev", "2-b"), Ok()});
    EXPECT_EQ(client.UpdateDocument("db", "cfg", "up", "doc", {{"x", 1}}), "2-b");
    // A reply without the revision header is not an error; the revision is just empty.
    EXPECT_EQ(client.UpdateDocument("db", "cfg", "up", "doc", {{"x", 1}}), "");
}

TEST_F(CouchDBIndyRequestTest, DeleteDocumentLooksUpAMissingRevisionFirst) {
    // Each deletion uses two replies, one for the HEAD that asks for the revision and one for the
    // DELETE.
    server.Enqueue({Ok().WithHeader("ETag", "\"3-abc\""), Ok(), replies::NotFound(), replies::NotFound()});
    EXPECT_TRUE(client.DeleteDocument("db", "a b", ""));
    // The HEAD's 404 does not raise. The DELETE still goes out with an empty rev, and the error
    // comes from its reply.
    auto error = CaughtFrom<ECouchError_NotFound>([&] { client.DeleteDocument("db", "gone", ""); });
    EXPECT_STREQ(error.what(), "Resource not found: db/gone");
    std::vector<std::string> targets;
    for (const auto& request : server.Requests()) targets.push_back(request.method + " " + request.target);
    EXPECT_THAT(targets, testing::ElementsAre("HEAD /db/a+b", "DELETE /db/a+b?rev=3-abc", "HEAD /db/gone",
                                              "DELETE /db/gone?rev="));
}

TEST_F(CouchDBIndyRequestTest, SaveBulkOfNothingSendsNothing) {
    // The answer is null and not an empty array, because no server reply stands behind it.
    EXPECT_TRUE(client.SaveBulk("db", CouchJson::array()).is_null());
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(CouchDBIndyRequestTest, SetRevsLimitPutsTheDecimalLimit) {
    // The second reply has status 200 but no "ok", and that must count as a failure.
    server.Enqueue({Ok(), Ok(CouchJson::object())});
    EXPECT_TRUE(client.SetRevsLimit("db", 10));
    EXPECT_FALSE(client.SetRevsLimit("db", 10));
    EXPECT_EQ(Request(0).method, "PUT");
    EXPECT_EQ(Request(0).target, "/db/_revs_limit");
    // The body is the bare number, without an object around it.
    EXPECT_EQ(Request(0).body, "10");
}

// --- users and replication

TEST_F(CouchDBIndyRequestTest, GetAllUsersKeysTheUserDocumentsByName) {
    // Two of the documents carry the name anna under different ids. The result goes by the name
    // inside the document, and the later row replaces the earlier one: roles [2] remain.
    server.Enqueue(Ok({{"rows",
                        {{{"id", "org.couchdb.user:anna"}, {"doc", {{"name", "anna"}, {"roles", {1}}}}},
                         {{"id", "org.couchdb.user:bo"}, {"doc", {{"name", "bo"}}}},
                         {{"id", "org.couchdb.user:anna2"}, {"doc", {{"name", "anna"}, {"roles", {2}}}}}}}}));
    CouchJson users = client.GetAllUsers();
    EXPECT_EQ(Request(0).target, "/_users/_all_docs?startkey=%22org.couchdb.user%22&include_docs=true");
    EXPECT_EQ(users.dump(), R"({"anna":{"name":"anna","roles":[2]},"bo":{"name":"bo"}})");
}

TEST_F(CouchDBIndyRequestTest, AuthenticateUserPostsNameAndPasswordInThatOrder) {
    server.Enqueue({Ok(), Ok(CouchJson::object()), replies::Unauthorized()});
    EXPECT_TRUE(client.AuthenticateUser("anna", ""));
    // A status of 200 without "ok" gives false, while the 401 in the next line raises an error.
    EXPECT_FALSE(client.AuthenticateUser("anna", "own"));
    EXPECT_EQ(CaughtFrom<EHttpStatusError>([&] { client.AuthenticateUser("anna", "wrong"); }).StatusCode(), 401);
    EXPECT_EQ(Request(0).target, "/_session");
    // The body is compared as text, so the order of the two names counts. The empty password was
    // replaced by the default one.
    EXPECT_EQ(Request(0).body, R"({"name":"anna","password":"default-pw"})");
    EXPECT_EQ(Request(1).body, R"({"name":"anna","password":"own"})");
}

TEST_F(CouchDBIndyRequestTest, ReplicateCancelsFirstThenMakesEveryAttemptWithPauses) {
    // Each post is refused, the cancelling one too, so Replicate has to use up its attempts.
    server.SetHandler([](const auto&) { return replies::Forbidden(); });
    auto start = Clock::now();
    EXPECT_FALSE(client.Replicate("http://h/a", "b\"x", false, true, 3));
    // Three attempts take at least 1500 ms, which comes to 500 ms of pause for each.
    EXPECT_GE(MillisecondsSince(start), 1500);
    // One cancelling post and three attempts make four requests. The first differs from the rest
    // by its additional "cancel" field.
    ASSERT_EQ(server.RequestCount(), 4u);
    EXPECT_EQ(Request(0).target, "/_replicate");
    EXPECT_EQ(Request(0).body,
              R"({"source":"http://h/a","target":"b\"x","continuous":false,"create_target":true,"cancel":true})");
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(Request(i).body,
                  R"({"source":"http://h/a","target":"b\"x","continuous":false,"create_target":true})");

    server.ClearRequests();
    // With zero attempts the cancelling post is still sent and the answer is false.
    EXPECT_FALSE(client.Replicate("a", "b", true, false, 0));
    EXPECT_EQ(server.RequestCount(), 1u) << "only the cancelling post";
}

TEST_F(CouchDBIndyRequestTest, ReplicateStopsAtTheFirstAcceptedAttempt) {
    // The 404 answers the cancelling post and is ignored, the 403 refuses the first attempt, and
    // the second is accepted. Three of the five allowed attempts are therefore never made.
    server.Enqueue({replies::NotFound(), replies::Forbidden(), Ok()});
    EXPECT_TRUE(client.Replicate("a", "b", true, false, 5));
    EXPECT_EQ(server.RequestCount(), 3u);
}

TEST_F(CouchDBIndyRequestTest, CancelReplicationsPutsThePasswordIntoTheFirstMask) {
    // The target holds two masks. The first stands where the password belongs and is filled in;
    // the one in the query stays as it came.
    server.Enqueue({Ok(CouchJson::array({{{"type", "replication"},
                                          {"source", "http://admin:*****@h/a"},
                                          {"target", "http://admin:*****@h/b?x=*****"}},
                                         {{"type", "indexer"}}})),
                    Ok(), Ok()});
    client.CancelReplications();
    ASSERT_EQ(server.RequestCount(), 3u);
    EXPECT_EQ(Request(0).method + " " + Request(0).target, "GET /_active_tasks");
    EXPECT_EQ(Request(1).body,
              std::string(R"({"cancel":true,"continuous":true,"create_target":true,)") +
                  R"("source":"http://admin:couch-s3cret@h/a","target":"http://admin:couch-s3cret@h/b?x=*****"})");
    // The second task has neither source nor target. It is posted all the same, with both fields
    // empty.
    EXPECT_EQ(Request(2).body, R"({"cancel":true,"continuous":true,"create_target":true,"source":"","target":""})");
}

TEST_F(CouchDBIndyRequestTest, CancelReplicationsStopsAtTheFirstFailure) {
    CouchJson tasks = CouchJson::array({{{"source", "a"}}, {{"source", "b"}}, {{"source", "c"}}});
    // The replies are the task list, the accepted cancelling of "a" and a 404 for "b". The error
    // leaves the loop, so "c" is never asked for.
    server.Enqueue({Ok(tasks), Ok(), replies::NotFound()});
    EXPECT_THROW(client.CancelReplications(), ECouchError_NotFound);
    EXPECT_EQ(server.RequestCount(), 3u);
}

// --- copying, attachments, raw fetches

TEST_F(CouchDBIndyRequestTest, CopyDocumentSendsTheDestinationAndAnswersOk) {
    server.Enqueue({ScriptedReply::Json(201, {{"ok", true}, {"id", "c/d"}}), replies::Conflict(), Ok()});
    // Neither COPY takes the parameter. It waits until GetDocument, whose address then ends in
    // ?keep=1.
    client.AddQueryParam("keep", "1");
    EXPECT_TRUE(client.CopyDocument("db", "a b", "c/d"));
    EXPECT_FALSE(client.CopyDocument("db", "a b", "c/d"));
    client.GetDocument("db", "x");
    EXPECT_EQ(Request(0).method, "COPY");
    EXPECT_EQ(Request(0).target, "/db/a+b");
    // The destination is encoded like a document id in a path, so its slash becomes %2F.
    EXPECT_EQ(Request(0).Header("Destination"), "c%2Fd");
    EXPECT_EQ(Request(0).Header("Accept"), "application/json");
    EXPECT_EQ(Request(2).target, "/db/x?keep=1");
}

TEST_F(CouchDBIndyRequestTest, GetXmlAndPostShowXmlAnswerTheBodyAsText) {
    server.Enqueue({ScriptedReply::Text(200, "<a>ü</a>", "text/xml"), ScriptedReply::Text(200, "<b/>", "text/xml"),
                    replies::NotFound()});
    EXPECT_EQ(client.GetXml("db/_design/d/_show/s/a b"), "<a>ü</a>");
    EXPECT_EQ(client.PostShowXML("db", "d", "s", "x y", {{"k", 1}}), "<b/>");
    EXPECT_EQ(CaughtFrom<EHttpStatusError>([&] { client.GetXml("db/x"); }).StatusCode(), 404);
    // The path is given with a plain space and is encoded as %20, not as the '+' used for document
    // ids.
    EXPECT_EQ(Request(0).target, "/db/_design/d/_show/s/a%20b");
    EXPECT_EQ(Request(0).Header("Content-Type"), "text/xml");
    EXPECT_EQ(Request(1).method, "POST");
    EXPECT_EQ(Request(1).target, "/db/_design/d/_show/s/x%20y");
    EXPECT_EQ(Request(1).body, R"({"k":1})");
    // PostShowXML sets no content type of its own, so the one from GetXml before it is still
    // there. The order of the two calls matters to this check.
    EXPECT_EQ(Request(1).Header("Content-Type"), "text/xml") << "what the previous operation left";
}

TEST_F(CouchDBIndyRequestTest, GetPngSavesOnlyPngImages) {
    test::TempDir dir("mv-couch-png");
    // The lengths 8 and 7 are given because the second part starts with a zero byte, which would
    // otherwise end the literal at once.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string("\0\1\2rest", 7);
    server.Enqueue({ScriptedReply::Text(200, png, "image/png"), ScriptedReply::Text(200, "<html/>", "text/html"),
                    replies::NotFound()});
    EXPECT_TRUE(client.GetPng("db/doc/logo.png", (dir.Path() / "a.png").string()));
    // The reply has status 200 but is a web page. The call answers false and, as checked below,
    // leaves no file.
    EXPECT_FALSE(client.GetPng("db/doc/page", (dir.Path() / "b.png").string()));
    EXPECT_FALSE(client.GetPng("db/doc/none.png", (dir.Path() / "c.png").string()));
    EXPECT_EQ(test::ReadFile(dir.Path() / "a.png"), png);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "b.png"));
    EXPECT_EQ(Request(0).Header("Content-Type"), "image/png");
}

TEST_F(CouchDBIndyRequestTest, SaveAttachmentPutsTheFileBytesAsOnePathSegmentEach) {
    test::TempDir dir("mv-couch-att");
    // Six bytes including a zero, so that an upload which treated the file as text would be cut
    // short and noticed.
    const std::string bytes("\x89PNG\0\1", 6);
    test::WriteFile(dir.Path() / "logo.png", bytes);
    server.Enqueue(ScriptedReply::Json(201, {{"ok", true}, {"rev", "2-b"}}));
    client.AddQueryParam("keep", "1");
    EXPECT_EQ(client.SaveAttachment("db", "doc/1", "1-a", (dir.Path() / "logo.png").string(), "logo a+b.png"), "2-b");
    EXPECT_EQ(Request(0).method, "PUT");
    // The slash of the id becomes %2F and the plus of the name %2B, so the address keeps exactly
    // one segment for each. The query holds the revision alone, and the queued "keep" stays
    // pending.
    EXPECT_EQ(Request(0).target, "/db/doc%2F1/logo%20a%2Bb.png?rev=1-a");
    EXPECT_EQ(Request(0).Header("Content-Type"), "image/png");
    EXPECT_EQ(Request(0).body, bytes);
    EXPECT_EQ(client.GetQueryParams(), "keep=1");

    // The file is read before anything is sent, so the request count below is still 1.
    EXPECT_ANY_THROW(client.SaveAttachment("db", "doc", "1-a", (dir.Path() / "missing.png").string(), "x"));
    EXPECT_EQ(server.RequestCount(), 1u) << "a missing file fails before any request";
}

TEST_F(CouchDBIndyRequestTest, SaveAttachmentFromHttpWritesTheDownloadedBytes) {
    test::TempDir dir("mv-couch-download");
    server.Enqueue({ScriptedReply::Text(200, "bytes", "image/png"), replies::NotFound()});
    EXPECT_TRUE(client.SaveAttachmentFromHTTP(server.Url() + "/db/a b/c#1.png", (dir.Path() / "a").string(), false));
    EXPECT_FALSE(client.SaveAttachmentFromHTTP(server.Url() + "/db/x", (dir.Path() / "b").string(), false));
    // The space and '#' are encoded while the slashes stay, because the address is already divided
    // into its parts.
    EXPECT_EQ(Request(0).target, "/db/a%20b/c%231.png");
    EXPECT_EQ(test::ReadFile(dir.Path() / "a"), "bytes");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "b"));
}

TEST(AttachmentDownloadAddressTest, EncodesTheDocumentIdOfLocalPrepressAttachments) {
    using detail::AttachmentDownloadAddress;
    // The account is part of the address and has to match the user and password passed in for the
    // address to count as local.
    const std::string local = "http://u:p@127.0.0.1:5984/morvena-prepress-2/";
    const std::string older = "http://u:p@127.0.0.1:5984/morvena-prepress/";
    // The last slash divides the id from the name. The id "job 1/sheet:2" becomes
    // job+1%2Fsheet%3A2 and the name "img #1.png" becomes img%20%231.png, each by its own rule.
    EXPECT_EQ(AttachmentDownloadAddress(local + "job 1/sheet:2/img #1.png", false, "u", "p"),
              local + "job+1%2Fsheet%3A2/img%20%231.png");
    EXPECT_EQ(AttachmentDownloadAddress(older + "job/a.png", false, "u", "p"), older + "job/a.png");
    // With the flag set the id gets no treatment of its own: its space becomes %20 like that of
    // the name, instead of '+'.
    EXPECT_EQ(AttachmentDownloadAddress(local + "job 1/a b.png", true, "u", "p"), local + "job%201/a%20b.png");
    EXPECT_EQ(AttachmentDownloadAddress("http://h:5984/db/a b#c", false, "u", "p"), "http://h:5984/db/a%20b%23c");
    EXPECT_EQ(AttachmentDownloadAddress(local + "x.png", false, "other", "p"), local + "x.png")
        << "another account is not the local prefix";
}

}  // namespace
}  // namespace mv

namespace mv {
namespace {

// --- the maintenance library's differences, as options

TCouchClientOptions MaintenanceOptions() {
    // Each switch is the opposite of what the tests above expect from a client with default
    // options, so the tests below mirror those above.
    TCouchClientOptions options;
    options.retryAfterServerError = false;
    options.headNeverRaises = true;
    options.wrapUnknownErrors = false;
    options.setReadTimeouts = false;
    options.trimServerOffMessage = false;
    options.headDatabaseForEmptyDocId = true;
    options.pauseAfterReplicateAttempt = false;
    options.encodeAttachmentSegments = false;
    return options;
}

// As in the request fixture, the account and the server have to be declared before the client,
// which is built from both.
class CouchDBIndyOptionsTest : public testing::Test {
protected:
    AccountScope account;
    ScriptedServer server;
    TCouchDBIndy client{server.Url(), MaintenanceOptions()};
};

TEST_F(CouchDBIndyOptionsTest, ServerErrorsAreNotRetriedAndOtherFailuresNotWrapped) {
    // One reply for each call: a retry of the first GET would take the broken text and leave
    // nothing for the second.
    server.Enqueue({replies::ServerError(), replies::NotJson()});
    EXPECT_EQ(CaughtFrom<EHttpStatusError>([&] { client.GetDocument("db", "doc"); }).StatusCode(), 500);
    EXPECT_THROW(client.GetDocument("db", "doc"), CouchJson::parse_error);
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(CouchDBIndyOptionsTest, HeadNeverRaisesAndAnEmptyIdAsksForTheDatabase) {
    server.Enqueue({Ok(), replies::NotFound()});
    // With default options an empty id is answered false without a request. Here it asks for the
    // database itself, so the answer follows the server's status.
    EXPECT_TRUE(client.IsDocumentAvailable("db", ""));
    EXPECT_FALSE(client.IsDocumentAvailable("db", ""));
    EXPECT_EQ(server.Requests().at(0).target, "/db");

    TCouchDBIndy unreachable("http://127.0.0.1:" + std::to_string(test::FreePort()), MaintenanceOptions());
    // An unreachable server also reads as false here; other operations still raise
    // ECouchError_ServerOff, as the next line shows.
    EXPECT_FALSE(unreachable.IsDocumentAvailable("db", "doc"));
    auto error = CaughtFrom<ECouchError_ServerOff>([&] { unreachable.GetDocument("db", "doc"); });
    // The untrimmed message has a full stop after "stopped" where the default one has a colon.
    EXPECT_THAT(error.what(), StartsWith("Database server is stopped. "));
}

TEST_F(CouchDBIndyOptionsTest, ReplicateMakesOneAttemptWithoutPause) {
    server.SetHandler([](const auto&) { return replies::Forbidden(); });
    EXPECT_FALSE(client.Replicate("a", "b", false, true, 1));
    // The cancelling post and the one attempt make two requests.
    EXPECT_EQ(server.RequestCount(), 2u);
}

TEST_F(CouchDBIndyOptionsTest, FeedsSetNoReadTimeOut) {
    // The reply comes after 900 ms although the call allows 200. It is read normally, because this
    // client ignores the wait it is given.
    server.Enqueue(replies::Slow(900ms, Ok({{"results", CouchJson::array()}})));
    EXPECT_EQ(client.WatchChangesFeedExtended("db", "0", "normal", "", false, 200)["results"], CouchJson::array());
}

TEST_F(CouchDBIndyOptionsTest, AttachmentAddressIsEncodedAsAWhole) {
    test::TempDir dir("mv-couch-att-options");
    test::WriteFile(dir.Path() / "f", "x");
    server.Enqueue(Ok({{"ok", true}, {"rev", "2-a"}}));
    EXPECT_EQ(client.SaveAttachment("db", "doc/1", "1-a", (dir.Path() / "f").string(), "a b.png"), "2-a");
    // The slash in "doc/1" stays a slash and opens a segment of its own, where the default options
    // would send %2F. The space is still encoded.
    EXPECT_EQ(server.Requests().at(0).target, "/db/doc/1/a%20b.png?rev=1-a");
}

}  // namespace
}  // namespace mv
