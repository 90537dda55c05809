#pragma once

// Reading CouchDB's JSON replies.

#include "couchdb/ICouchDB.h"

#include <string>

namespace mv::detail {

/// The reply text read as JSON; an empty text reads as {}. Throws the JSON reader's error.
CouchJson ParseReply(const std::string& body);

/// The "reason" member of a reply body; "" when the body has none or is not JSON.
std::string ExtractReason(const std::string& body);

/// The array under `member` of an object, an empty array when there is none.
CouchJson MemberArray(const CouchJson& reply, const char* member);
/// The text under `member` of an object, "" when there is none.
std::string MemberText(const CouchJson& reply, const char* member);
/// The Boolean under `member` of an object, false when there is none.
bool MemberBool(const CouchJson& reply, const char* member);

}  // namespace mv::detail
