#pragma once

// Changes a document gets before it is sent to CouchDB.

#include "couchdb/ICouchDB.h"

namespace mv::detail {

/// Removes an empty "_rev"; keeps only the stub entries of "_attachments" (inline data of new
/// attachments is dropped) and removes "_attachments" when none is left.
void PrepareDocumentForSave(CouchJson& doc);

/// Completes a user document: "roles" [] when missing, "_id" "org.couchdb.user:<name>",
/// "type" "user", "password" the default password when missing or empty.
void CompleteUserDocument(CouchJson& userDoc, const std::string& defaultPassword);

}  // namespace mv::detail
