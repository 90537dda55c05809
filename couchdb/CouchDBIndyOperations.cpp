// TCouchDBIndy: the operations that go through the request routine.

#include "couchdb/CouchDBIndy.h"

#include "couchdb/UriEncoding.h"
#include "couchdb/detail/DocumentPreparation.h"
#include "couchdb/detail/JsonReply.h"

#include <stdexcept>

namespace mv {
namespace {

using detail::MemberArray;
using detail::MemberBool;
using detail::MemberText;

// The parts are joined as given, without encoding: "db", "app", "_view" and "by_date" give
// "db/_design/app/_view/by_date". Callers append a document or view name themselves.
std::string DesignPath(const std::string& dbName, const std::string& designName, const char* kind,
                       const std::string& name) {
    return dbName + "/_design/" + designName + "/" + kind + "/" + name;
}

}  // namespace

// --- databases

bool TCouchDBIndy::CreateDatabase(const std::string& dbName) {
    // Refusals arrive as exceptions, for example ECouchError_DbExists when the name is taken, so
    // reaching the return already means success.
    Request(TVerb::Put, mv::EncodeURIComponent(dbName));
    return true;
}

bool TCouchDBIndy::DeleteDatabase(const std::string& dbName) {
    try {
        Request(TVerb::Delete, mv::EncodeURIComponent(dbName));
        // Only a missing database turns into false; every other failure goes on to the caller.
        return true;
    } catch (const ECouchError_NotFound&) {
        return false;
    }
}

bool TCouchDBIndy::CompactDatabase(const std::string& dbName) {
    // CouchDB compacts in the background, so true means that the job was accepted, not that it has
    // finished.
    Request(TVerb::Post, mv::EncodeURIComponent(dbName) + "/_compact");
    return true;
}

CouchJson TCouchDBIndy::GetDatabaseInfo(const std::string& dbName) {
    return Request(TVerb::Get, mv::EncodeURIComponent(dbName));
}

CouchJson TCouchDBIndy::GetAllDBs() {
    try {
        CouchJson reply = Request(TVerb::Get, "_all_dbs");
        // The result can be iterated in every case, but an empty array does not tell a failed
        // request from a server without databases.
        return reply.is_array() ? reply : CouchJson::array();
    } catch (const std::exception&) {
        return CouchJson::array();
    }
}

CouchJson TCouchDBIndy::CallDatabaseFunction(const std::string& dbName, const std::string& endpoint,
                                             const CouchJson& payload) {
    // The endpoint is appended as it stands, so it may hold several path segments.
    return Request(TVerb::Put, dbName + "/" + endpoint, payload.dump());
}

bool TCouchDBIndy::IsDatabaseAvailable(const std::string& dbName) {
    try {
        // The two error classes caught below are unrelated, so each needs its own handler.
        // ECouchError_ServerOff derives from neither and therefore reaches the caller.
        return Head(dbName);
    } catch (const ECouchError_NotFound&) {
        return false;
    } catch (const EHttpStatusError&) {
        return false;
    }
}

bool TCouchDBIndy::IsDocumentAvailable(const std::string& dbName, const std::string& docId) {
    // An empty id is answered without a request unless headDatabaseForEmptyDocId is on. In that
    // case the path is the database alone, and the result tells whether the database exists.
    if (docId.empty() && !options_.headDatabaseForEmptyDocId) return false;
    std::string path = docId.empty() ? dbName : dbName + "/" + mv::EncodeURIComponent(docId);
    try {
        // Unlike IsDatabaseAvailable, this turns only the not-found error into false; an
        // EHttpStatusError passes through.
        return Head(path);
    } catch (const ECouchError_NotFound&) {
        return false;
    }
}

bool TCouchDBIndy::SetRevsLimit(const std::string& dbName, std::int32_t limit) {
    // The body is the bare number, which is valid JSON by itself: a limit of 1000 is sent as
    // "1000".
    return MemberBool(Request(TVerb::Put, dbName + "/_revs_limit", std::to_string(limit)), "ok");
}

// --- documents

CouchJson TCouchDBIndy::GetAllDocs(const std::string& dbName) {
    // Query parameters queued beforehand go with this request; GetAllUsers relies on that to set
    // its start key and to get the documents.
    return MemberArray(Request(TVerb::Get, dbName + "/_all_docs"), "rows");
}

CouchJson TCouchDBIndy::PostAllDocs(const std::string& dbName, const CouchJson& payload) {
    return MemberArray(Request(TVerb::Post, dbName + "/_all_docs", payload.dump()), "rows");
}

CouchJson TCouchDBIndy::GetDocument(const std::string& dbName, const std::string& docId) {
    // The id is encoded so that a slash inside it does not split the path into further segments.
    return Request(TVerb::Get, dbName + "/" + mv::EncodeURIComponent(docId));
}

std::string TCouchDBIndy::GetDocumentRevision(const std::string& dbName, const std::string& docId) {
    try {
        // The revision is read from the ETag that Head leaves behind, so LastETag has to be called
        // right after it and no document body is transferred. Because every error is swallowed, an
        // empty result does not prove that the document is missing.
        return Head(dbName + "/" + mv::EncodeURIComponent(docId)) ? LastETag() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

CouchJson TCouchDBIndy::GetLocalDocument(const std::string& dbName, const std::string& name) {
    return Request(TVerb::Get, dbName + "/_local/" + mv::EncodeURIComponent(name));
}

CouchJson TCouchDBIndy::SaveLocalDocument(const std::string& dbName, const std::string& name, const CouchJson& doc) {
    // Only the name is encoded; the slashes around "_local" are part of the path and have to stay.
    return Request(TVerb::Put, dbName + "/_local/" + mv::EncodeURIComponent(name), doc.dump());
}

CouchJson TCouchDBIndy::GetDesignDocument(const std::string& dbName, const std::string& docId) {
    return Request(TVerb::Get, dbName + "/_design/" + docId);
}

CouchJson TCouchDBIndy::SaveDocument(const std::string& dbName, CouchJson& doc) {
    // This edits the caller's document and must run before dump, or the removed members would
    // still be sent. As the document is POSTed to the database, the server assigns an id when
    // "_id" is absent.
    detail::PrepareDocumentForSave(doc);
    return Request(TVerb::Post, dbName, doc.dump());
}

std::string TCouchDBIndy::SaveDocumentRev(const std::string& dbName, CouchJson& doc) {
    return MemberText(SaveDocument(dbName, doc), "rev");
}

bool TCouchDBIndy::DeleteDocument(const std::string& dbName, const std::string& docId, const std::string& docRev) {
    std::string path = dbName + "/" + mv::EncodeURIComponent(docId);
    std::string revision = docRev;
    // The lookup runs before "rev" is queued, so the parameter is still pending when the DELETE
    // takes it. The revision found is the current one at that moment; if another client saves in
    // between, the server answers with a conflict.
    if (revision.empty()) revision = Head(path) ? LastETag() : std::string();
    AddQueryParam("rev", revision);
    Request(TVerb::Delete, path);
    return true;
}

// --- design functions

CouchJson TCouchDBIndy::GetShow(const std::string& dbName, const std::string& designName, const std::string& showName,
                                const std::string& docId) {
    std::string path = DesignPath(dbName, designName, "_show", showName);
    // Without an id the segment is left off and the show function runs without a document.
    if (!docId.empty()) path += "/" + mv::EncodeURIComponent(docId);
    return Request(TVerb::Get, path);
}

std::string TCouchDBIndy::PostShow(const std::string& dbName, const std::string& designName,
                                   const std::string& showName, const std::string& docId, const CouchJson& payload) {
    // The reply is read as JSON and written out again, so the text can differ from the server's
    // bytes in spacing. PostShowXML returns the body untouched.
    return Request(TVerb::Post, DesignPath(dbName, designName, "_show", showName) + "/" + docId, payload.dump()).dump();
}

CouchJson TCouchDBIndy::GetView(const std::string& dbName, const std::string& designName, const std::string& viewName) {
    // Only the rows are handed on; the "total_rows" beside them is what CountViewRows reads.
    return MemberArray(ViewRequest(TVerb::Get, DesignPath(dbName, designName, "_view", viewName)), "rows");
}

long long TCouchDBIndy::CountViewRows(const std::string& dbName, const std::string& designName,
                                      const std::string& viewName) {
    // With limit 0 the server still reports the size of the view: one with 1200 rows answers
    // "total_rows" 1200 and an empty "rows".
    AddQueryParam("limit", "0");
    const CouchJson reply = ViewRequest(TVerb::Get, DesignPath(dbName, designName, "_view", viewName));
    const auto total = reply.find("total_rows");
    // A reduced view answers without "total_rows"; this raises an error instead of passing that
    // off as a count of zero.
    if (total == reply.end() || !total->is_number_integer()) throw std::runtime_error("View reply without total_rows");
    return total->get<long long>();
}

CouchJson TCouchDBIndy::PostView(const std::string& dbName, const std::string& designName, const std::string& viewName,
                                 const CouchJson& payload) {
    // The payload travels in the body, while pending query parameters still go into the address.
    return MemberArray(ViewRequest(TVerb::Post, DesignPath(dbName, designName, "_view", viewName), payload.dump()),
                       "rows");
}

CouchJson TCouchDBIndy::GetList(const std::string& dbName, const std::string& designName, const std::string& listName,
                                const std::string& viewName) {
    // The view name follows the list name, as in "db/_design/app/_list/table/by_date", and the
    // list function formats the rows of that view.
    return Request(TVerb::Get, DesignPath(dbName, designName, "_list", listName) + "/" + viewName);
}

CouchJson TCouchDBIndy::PostList(const std::string& dbName, const std::string& designName, const std::string& listName,
                                 const std::string& viewName, const CouchJson& payload) {
    return Request(TVerb::Post, DesignPath(dbName, designName, "_list", listName) + "/" + viewName, payload.dump());
}

void TCouchDBIndy::RefreshStaleView(const std::string& dbName, const std::string& designName,
                                    const std::string& viewName) {
    // With update_after CouchDB answers from the index as it is and brings it up to date
    // afterwards, so the caller does not wait for the rebuild. The limit of 1 keeps the unused
    // reply small.
    AddQueryParam("stale", "update_after");
    AddQueryParam("limit", "1");
    GetView(dbName, designName, viewName);
}

// --- update functions, bulk saves, changes

std::string TCouchDBIndy::UpdatePath(const std::string& dbName, const std::string& configDocName,
                                     const std::string& updateName, const std::string& docName) const {
    std::string path = DesignPath(dbName, configDocName, "_update", updateName);
    // Without a document name the update function is called with no existing document and may
    // create one.
    if (!docName.empty()) path += "/" + mv::EncodeURIComponent(docName);
    return path;
}

std::string TCouchDBIndy::UpdateDocument(const std::string& dbName, const std::string& configDocName,
                                         const std::string& updateName, const std::string& docName,
                                         const CouchJson& payload) {
    // Clearing the last reply first keeps the header of an earlier request from being taken for
    // the revision of this one.
    lastReply_ = {};
    Request(TVerb::Post, UpdatePath(dbName, configDocName, updateName, docName), payload.dump());
    return lastReply_.Header("X-Couch-Update-NewRev");
}

CouchJson TCouchDBIndy::UpdateDocumentAndReturn(const std::string& dbName, const std::string& configDocName,
                                                const std::string& updateName, const std::string& docName,
                                                const CouchJson& payload) {
    return Request(TVerb::Post, UpdatePath(dbName, configDocName, updateName, docName), payload.dump());
}

CouchJson TCouchDBIndy::SaveBulk(const std::string& dbName, const CouchJson& docs) {
    // No request is made for an empty list, so query parameters queued before stay pending for the
    // next one.
    if (docs.empty()) return CouchJson();
    CouchJson body = {{"docs", docs}};
    // A bulk save can succeed as a whole while single documents are refused, so conflicts show up
    // as "error" members in the results, not as exceptions.
    return Request(TVerb::Post, dbName + "/_bulk_docs", body.dump());
}

CouchJson TCouchDBIndy::GetChanges(const std::string& dbName) {
    // The reply's "last_seq" is dropped here; callers that need the position to continue from get
    // it from the watch methods, which return the whole reply.
    return MemberArray(Request(TVerb::Get, dbName + "/_changes"), "results");
}

}  // namespace mv
