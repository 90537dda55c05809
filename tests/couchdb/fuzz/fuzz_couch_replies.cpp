// Fuzzes the CouchDB client's handling of replies: a scripted server answers every request of
// one operation with the status and body of the input, and whatever the operation answers is
// printed and copied, as its callers do. Input: one byte for the operation, one for the status,
// then the reply body.
#include "couchdb/ICouchDB.h"
#include "tests/support/FuzzedServer.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace {

using mv::CouchJson;
using mv::ICouchDB;

void Use(const CouchJson& value) {
    const CouchJson copy = value;
    (void)copy.dump();
}

// The operations whose replies are read as JSON or whose failures carry reply texts.
const std::function<void(ICouchDB&)> kOperations[] = {
    [](ICouchDB& c) { Use(c.GetDocument("db", "doc")); },
    [](ICouchDB& c) { Use(c.GetView("db", "design", "view")); },
    [](ICouchDB& c) {
        Use(c.PostAllDocs("db", {{"keys", {"a"}}}));
    },
    [](ICouchDB& c) { Use(c.GetDatabaseInfo("db")); },
    [](ICouchDB& c) { Use(c.GetAllDBs()); },
    [](ICouchDB& c) { Use(c.GetChanges("db")); },
    [](ICouchDB& c) { Use(c.GetAllUsers()); },
    [](ICouchDB& c) { Use(c.WatchChangesFeedExtended("db", "0", "normal", "", false, 2000)); },
    [](ICouchDB& c) { c.CancelReplications(); },
    [](ICouchDB& c) {
        CouchJson doc = {{"_id", "doc"}, {"password", "pw"}};
        Use(c.SaveDocument("db", doc));
    },
    [](ICouchDB& c) { (void)c.CopyDocument("db", "a", "b"); },
    [](ICouchDB& c) {
        CouchJson doc = {{"_id", "doc"}, {"_rev", "1-a"}};
        (void)c.SaveDocumentRev("db", doc);
    },
    [](ICouchDB& c) {
        Use(c.UpdateDocumentAndReturn("db", "config", "update", "doc", {{"v", 1}}));
    },
};
constexpr std::size_t kOperationCount = sizeof kOperations / sizeof kOperations[0];

mv::test::FuzzedServer& Server() {
    static auto* server = new mv::test::FuzzedServer();
    return *server;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string_view body(reinterpret_cast<const char*>(data) + 2, size - 2);
    Server().AnswerWith(mv::test::FuzzedStatus(data[1]), body);
    // The pause before a retry after a 500 would only slow the run down; the retried reply is
    // read the same way.
    static auto client = mv::CreateCouchDBIndy(Server().Url(), {.retryAfterServerError = false});
    try {
        kOperations[data[0] % kOperationCount](*client);
    } catch (const std::exception& error) {
        (void)std::string(error.what());
    }
    return 0;
}
