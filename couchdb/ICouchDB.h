#pragma once

// The CouchDB client interface, shared by the HTTP client and the file-folder store.
//
// Values: texts are UTF-8 std::string; JSON objects and arrays are CouchJson values. A JSON
// value answered by an operation is a new value owned by the caller; "no JSON value" is a null
// CouchJson (is_null()). JSON passed in is only read, except by SaveDocument, SaveDocumentRev
// and CreateUser, which complete the caller's document before sending it.
//
// A failing operation throws (see couchdb/CouchErrors.h); an operation answers false, an empty
// text or an empty JSON value instead only where its comment says so.
//
// A client is used by one thread at a time; each owner creates its own.

#include "couchdb/CouchClientOptions.h"
#include "couchdb/CouchErrors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <stop_token>
#include <string>

namespace mv {

using CouchJson = nlohmann::ordered_json;

class ICouchDB {
public:
    virtual ~ICouchDB() = default;

    // --- databases
    /// PUT db. True once accepted.
    virtual bool CreateDatabase(const std::string& dbName) = 0;
    /// DELETE db. False when the database does not exist.
    virtual bool DeleteDatabase(const std::string& dbName) = 0;
    /// POST db/_compact. True once accepted.
    virtual bool CompactDatabase(const std::string& dbName) = 0;
    /// GET db: the database's information object.
    virtual CouchJson GetDatabaseInfo(const std::string& dbName) = 0;
    /// GET _all_dbs: array of names; an empty array on any failure.
    virtual CouchJson GetAllDBs() = 0;
    /// PUT db/endpoint with the payload: the reply.
    virtual CouchJson CallDatabaseFunction(const std::string& dbName, const std::string& endpoint,
                                           const CouchJson& payload) = 0;
    /// HEAD db. False for a missing database or an error status; a stopped server throws.
    virtual bool IsDatabaseAvailable(const std::string& dbName) = 0;
    /// HEAD db/docId. False for a missing document or an empty docId; a stopped server throws.
    virtual bool IsDocumentAvailable(const std::string& dbName, const std::string& docId) = 0;

    // --- documents
    /// GET db/_all_docs: the rows.
    virtual CouchJson GetAllDocs(const std::string& dbName) = 0;
    /// POST db/_all_docs with the payload ({"keys": [...]}): the rows.
    virtual CouchJson PostAllDocs(const std::string& dbName, const CouchJson& payload) = 0;
    /// GET db/docId: the document.
    virtual CouchJson GetDocument(const std::string& dbName, const std::string& docId) = 0;
    /// HEAD db/docId: the ETag without quotes; empty when missing or on any failure.
    virtual std::string GetDocumentRevision(const std::string& dbName, const std::string& docId) = 0;
    /// GET db/_design/docId.
    /// GET db/_local/name: a local document (neither replicated nor in the changes feed).
    virtual CouchJson GetLocalDocument(const std::string& dbName, const std::string& name) = 0;
    /// PUT db/_local/name with `doc` (its "_rev" when it replaces one): the reply.
    virtual CouchJson SaveLocalDocument(const std::string& dbName, const std::string& name, const CouchJson& doc) = 0;
    virtual CouchJson GetDesignDocument(const std::string& dbName, const std::string& docId) = 0;
    /// COPY db/sourceId to destinationId: the reply's "ok"; false on any failure.
    virtual bool CopyDocument(const std::string& dbName, const std::string& sourceId,
                              const std::string& destinationId) = 0;
    /// POST db with the document (an empty "_rev" and inline attachments are removed from the
    /// caller's document first): {"ok", "id", "rev"}.
    virtual CouchJson SaveDocument(const std::string& dbName, CouchJson& doc) = 0;
    /// As SaveDocument; answers the new revision.
    virtual std::string SaveDocumentRev(const std::string& dbName, CouchJson& doc) = 0;
    /// DELETE db/docId?rev=docRev (an empty docRev is looked up first). True.
    virtual bool DeleteDocument(const std::string& dbName, const std::string& docId, const std::string& docRev) = 0;

    // --- design functions
    virtual CouchJson GetShow(const std::string& dbName, const std::string& designName, const std::string& showName,
                              const std::string& docId) = 0;
    /// The reply's JSON text.
    virtual std::string PostShow(const std::string& dbName, const std::string& designName, const std::string& showName,
                                 const std::string& docId, const CouchJson& payload) = 0;
    /// The reply body as text (not read as JSON).
    virtual std::string PostShowXML(const std::string& dbName, const std::string& designName,
                                    const std::string& showName, const std::string& docId,
                                    const CouchJson& payload) = 0;
    /// The view's rows (pending query parameters go with it).
    virtual CouchJson GetView(const std::string& dbName, const std::string& designName,
                              const std::string& viewName) = 0;
    virtual CouchJson PostView(const std::string& dbName, const std::string& designName, const std::string& viewName,
                               const CouchJson& payload) = 0;
    /// The view's "total_rows" (pending query parameters go with it; no rows are fetched).
    virtual long long CountViewRows(const std::string& dbName, const std::string& designName,
                                    const std::string& viewName) = 0;
    virtual CouchJson GetList(const std::string& dbName, const std::string& designName, const std::string& listName,
                              const std::string& viewName) = 0;
    virtual CouchJson PostList(const std::string& dbName, const std::string& designName, const std::string& listName,
                               const std::string& viewName, const CouchJson& payload) = 0;

    // --- attachments and raw fetches
    /// PUT the file's bytes as attachment: the new revision.
    virtual std::string SaveAttachment(const std::string& dbName, const std::string& docId, const std::string& docRev,
                                       const std::string& filePath, const std::string& attachmentName) = 0;
    /// GET url into the file attachmentName; false on any failure.
    virtual bool SaveAttachmentFromHTTP(const std::string& url, const std::string& attachmentName,
                                        bool alreadyEncoded) = 0;
    /// GET root + url: the body as text.
    virtual std::string GetXml(const std::string& url) = 0;
    /// GET root + url as a PNG image saved to filePath; false on any failure.
    virtual bool GetPng(const std::string& url, const std::string& filePath) = 0;

    // --- query parameters (consumed by the next request of the request routine)
    /// Queues stale=update_after and limit=1, then GetView; the rows are dropped.
    virtual void RefreshStaleView(const std::string& dbName, const std::string& designName,
                                  const std::string& viewName) = 0;
    /// Drops the pending query parameters.
    virtual void StartQuery() = 0;
    /// Queues name=EncodeURIComponent(value).
    virtual void AddQueryParam(const std::string& paramName, const std::string& paramValue) = 0;
    /// The pending parameters joined with "&".
    virtual std::string GetQueryParams() const = 0;

    // --- update functions and bulk saves
    /// POST db/_design/configDocName/_update/updateName[/docName]: the X-Couch-Update-NewRev header.
    virtual std::string UpdateDocument(const std::string& dbName, const std::string& configDocName,
                                       const std::string& updateName, const std::string& docName,
                                       const CouchJson& payload) = 0;
    /// As UpdateDocument; answers the reply.
    virtual CouchJson UpdateDocumentAndReturn(const std::string& dbName, const std::string& configDocName,
                                              const std::string& updateName, const std::string& docName,
                                              const CouchJson& payload) = 0;
    /// POST db/_bulk_docs {"docs": docs}: the per-document results; null when docs is empty.
    virtual CouchJson SaveBulk(const std::string& dbName, const CouchJson& docs) = 0;

    // --- account, users, sessions
    /// "none" keeps the user or password; an empty newRoot keeps the root.
    virtual void SetNewCredentials(const std::string& newRoot, const std::string& user, const std::string& pass) = 0;
    /// The _users documents keyed by user name.
    virtual CouchJson GetAllUsers() = 0;
    /// Completes the user document in place (roles, _id, type, password) and PUTs it.
    virtual void CreateUser(CouchJson& userDoc) = 0;
    /// POST _session: the reply's "ok". A rejected login throws EHttpStatusError (401).
    virtual bool AuthenticateUser(const std::string& user, const std::string& password) = 0;

    // --- replication
    /// Cancels every task of _active_tasks.
    virtual void CancelReplications() = 0;
    /// Cancels a same replication, then up to `retries` attempts: true when one was accepted.
    virtual bool Replicate(const std::string& source, const std::string& destination, bool continuous,
                           bool createTarget, std::int32_t retries) = 0;

    // --- changes feeds
    /// GET db/_changes: the "results".
    virtual CouchJson GetChanges(const std::string& dbName) = 0;
    /// Long-poll feed since seq, read time-out 3000 ms: the reply.
    virtual CouchJson WatchChangesFeed(const std::string& dbName, const std::string& seq) = 0;
    /// The feed of the given kind since seq, read time-out `timeoutMs`: the reply.
    virtual CouchJson WatchChangesFeedExtended(const std::string& dbName, const std::string& seq,
                                               const std::string& feed, const std::string& filter, bool includeDocs,
                                               std::int32_t timeoutMs) = 0;

    // --- maintenance
    /// PUT db/_revs_limit with the limit: the reply's "ok".
    virtual bool SetRevsLimit(const std::string& dbName, std::int32_t limit) = 0;

    // --- cancellation
    /// Every later request gives up (EHttpCancelled) as soon as `stop` is signalled, also one
    /// that is waiting for a server that never answers. A store without requests ignores it.
    virtual void SetStopToken(std::stop_token stop) {}
};

using ICouchDBPtr = std::shared_ptr<ICouchDB>;

/// The HTTP client (TCouchDBIndy) of the server at rootAddress ("http://127.0.0.1:5984/"),
/// with the CouchDB account of the installation settings.
ICouchDBPtr CreateCouchDBIndy(const std::string& rootAddress, const TCouchClientOptions& options = {});

/// The file-folder store (TCouchDBFileSystem) under rootDocsPath; creates the folder.
ICouchDBPtr CreateCouchDBFileSystem(const std::string& rootDocsPath);

}  // namespace mv
