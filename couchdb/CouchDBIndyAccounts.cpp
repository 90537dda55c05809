// TCouchDBIndy: users, sessions and replication.

#include "couchdb/CouchDBIndy.h"

#include "couchdb/UriEncoding.h"
#include "couchdb/detail/DocumentPreparation.h"
#include "couchdb/detail/JsonReply.h"
#include "foundation/Settings.h"

#include <chrono>
#include <thread>

namespace mv {
namespace {

// With pauseAfterReplicateAttempt on, each start attempt in Replicate is followed by this pause,
// the accepted one too: three refused attempts add 1.5 seconds.
constexpr auto kReplicateAttemptPause = std::chrono::milliseconds(500);
constexpr std::string_view kPasswordMask = "*****";

/// The server shows a password in a replication address as "*****"; the first mask gets the
/// client's password back.
std::string Unmasked(std::string address, const std::string& password) {
    // Only the first mask is replaced, and an address without one comes back unchanged.
    if (auto mask = address.find(kPasswordMask); mask != std::string::npos)
        address.replace(mask, kPasswordMask.size(), password);
    return address;
}

}  // namespace

CouchJson TCouchDBIndy::GetAllUsers() {
    // Both parameters must be queued before GetAllDocs, whose request takes them along. The start
    // key is a JSON string, so its quotes belong to the value; ids that sort before it, such as
    // "_design/_auth", are left out.
    AddQueryParam("startkey", "\"org.couchdb.user\"");
    AddQueryParam("include_docs", "true");
    CouchJson users = CouchJson::object();
    for (const auto& row : GetAllDocs("_users")) {
        // The contains test has to come before row["doc"], because reading an absent key of a
        // const JSON object is undefined.
        if (!row.is_object() || !row.contains("doc") || !row["doc"].is_object()) continue;
        const CouchJson& doc = row["doc"];
        users[detail::MemberText(doc, "name")] = doc;
    }
    return users;
}

void TCouchDBIndy::CreateUser(CouchJson& userDoc) {
    // Completion comes first: it supplies the "_id" that the path below is built from.
    detail::CompleteUserDocument(userDoc, Settings::DefaultUserPassword());
    Request(TVerb::Put, "_users/" + mv::EncodeURIComponent(userDoc["_id"].get<std::string>()), userDoc.dump());
}

bool TCouchDBIndy::AuthenticateUser(const std::string& user, const std::string& password) {
    CouchJson body = {{"name", user}, {"password", password.empty() ? Settings::DefaultUserPassword() : password}};
    return detail::MemberBool(Request(TVerb::Post, "_session", body.dump()), "ok");
}

std::string TCouchDBIndy::PostReplication(const CouchJson& request) {
    return Request(TVerb::Post, "_replicate", request.dump()).dump();
}

bool TCouchDBIndy::Replicate(const std::string& source, const std::string& destination, bool continuous,
                             bool createTarget, std::int32_t retries) {
    CouchJson request = {
        {"source", source}, {"target", destination}, {"continuous", continuous}, {"create_target", createTarget}};
    // CouchDB finds the replication to cancel by its source, target and options, so the cancel is
    // the start request plus one member. It fails when no such replication runs, which is why its
    // error is dropped.
    request["cancel"] = true;
    try {
        PostReplication(request);  // stops a same replication that may still run
    } catch (const std::exception&) {}
    request.erase("cancel");
    bool accepted = false;
    // With retries at zero or below nothing is started and the answer is false, though the cancel
    // has already been sent.
    for (std::int32_t attempt = 0; attempt < retries && !accepted; ++attempt) {
        try {
            PostReplication(request);
            accepted = true;
        } catch (const std::exception&) {}
        if (options_.pauseAfterReplicateAttempt) std::this_thread::sleep_for(kReplicateAttemptPause);
    }
    return accepted;
}

void TCouchDBIndy::CancelReplications() {
    CouchJson tasks = Request(TVerb::Get, "_active_tasks");
    if (!tasks.is_array()) return;
    for (const auto& task : tasks) {
        CouchJson cancel = {{"cancel", true},
                            {"continuous", true},
                            {"create_target", true},
                            {"source", Unmasked(detail::MemberText(task, "source"), httpServer_->Password())},
                            {"target", Unmasked(detail::MemberText(task, "target"), httpServer_->Password())}};
        PostReplication(cancel);
    }
}

}  // namespace mv
