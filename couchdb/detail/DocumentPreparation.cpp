/*
 * Shapes JSON documents in place before a save: one function strips what should not be sent back,
 * the other fills in the members of a user document. Both use the same test for an empty member.
 */
#include "couchdb/detail/DocumentPreparation.h"

namespace mv::detail {
namespace {

// A missing member, null and "" all count as empty; a number or an object does not.
bool IsEmptyText(const CouchJson& doc, const char* member) {
    auto it = doc.find(member);
    return it == doc.end() || it->is_null() || (it->is_string() && it->get_ref<const std::string&>().empty());
}

bool IsStub(const CouchJson& entry) {
    if (!entry.is_object()) return false;
    auto stub = entry.find("stub");
    return stub != entry.end() && stub->is_boolean() && stub->get<bool>();
}

}  // namespace

void PrepareDocumentForSave(CouchJson& doc) {
    if (!doc.is_object()) return;
    if (IsEmptyText(doc, "_rev")) doc.erase("_rev");
    auto attachments = doc.find("_attachments");
    if (attachments == doc.end()) return;
    // Stubs are gathered in a separate object, so nothing is erased from the container while it is
    // iterated.
    CouchJson stubs = CouchJson::object();
    if (attachments->is_object())
        for (const auto& [name, entry] : attachments->items())
            if (IsStub(entry)) stubs[name] = entry;
    if (stubs.empty()) doc.erase("_attachments");
    else *attachments = std::move(stubs);
}

void CompleteUserDocument(CouchJson& userDoc, const std::string& defaultPassword) {
    if (!userDoc.contains("roles")) userDoc["roles"] = CouchJson::array();
    std::string name =
        userDoc.contains("name") && userDoc["name"].is_string() ? userDoc["name"].get<std::string>() : "";
    // Overwrites any "_id" given; without a text "name" it is just the prefix.
    userDoc["_id"] = "org.couchdb.user:" + name;
    userDoc["type"] = "user";
    if (IsEmptyText(userDoc, "password")) userDoc["password"] = defaultPassword;
}

}  // namespace mv::detail
