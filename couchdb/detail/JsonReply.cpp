/*
 * Parses reply bodies and reads single members from them, giving an empty value of the requested
 * type when the member is absent or has another type, so callers need no type checks.
 */
#include "couchdb/detail/JsonReply.h"

#include "foundation/BoundedJson.h"

namespace mv::detail {
namespace {

// The pointer refers into reply and is valid only while reply lives unchanged; the readers below
// therefore return copies.
const CouchJson* FindMember(const CouchJson& reply, const char* member) {
    if (!reply.is_object()) return nullptr;
    auto it = reply.find(member);
    return it == reply.end() ? nullptr : &*it;
}

}  // namespace

CouchJson ParseReply(const std::string& body) {
    // An empty body is not valid JSON and would otherwise reach the parser.
    if (body.empty()) return CouchJson::object();
    return ParseBoundedJson<CouchJson>(body);
}

std::string ExtractReason(const std::string& body) {
    return MemberText(TryParseBoundedJson<CouchJson>(body), "reason");
}

CouchJson MemberArray(const CouchJson& reply, const char* member) {
    const CouchJson* value = FindMember(reply, member);
    return value && value->is_array() ? *value : CouchJson::array();
}

std::string MemberText(const CouchJson& reply, const char* member) {
    const CouchJson* value = FindMember(reply, member);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool MemberBool(const CouchJson& reply, const char* member) {
    const CouchJson* value = FindMember(reply, member);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace mv::detail
