#pragma once

// TCouchDBIndy: the HTTP client of one CouchDB server.
//
// Most operations go through one request routine (ExecuteRequest) that adds the root address
// and the pending query parameters, maps failures to the CouchDB error classes, retries a
// server error once and recovers from a lost connection. The changes feeds, copying,
// attachments and raw fetches send their own requests: they neither send nor clear the
// pending parameters and pass the HTTP layer's errors on.

#include "couchdb/ICouchDB.h"
#include "couchdb/detail/CustomIndy.h"
#include "couchdb/detail/MaskedErrors.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

class TCouchDBIndy final : public ICouchDB {
public:
    /// rootAddress: "http://host:5984" ("/" is appended when missing).
    explicit TCouchDBIndy(const std::string& rootAddress, TCouchClientOptions options = {});
    ~TCouchDBIndy() override;
    TCouchDBIndy(const TCouchDBIndy&) = delete;
    TCouchDBIndy& operator=(const TCouchDBIndy&) = delete;

    /// The root address, always ending in "/".
    const std::string& RootURL() const { return rootURL_; }

    static std::string EncodeURIComponent(std::string_view text);
    /// The number before the first "-" of a revision ("3-abc" -> 3); 0 when it is not a number.
    /// Throws std::invalid_argument for an empty revision.
    static std::int64_t ReturnNumericRevision(const std::string& rawRev);

    bool CreateDatabase(const std::string& dbName) override;
    bool DeleteDatabase(const std::string& dbName) override;
    bool CompactDatabase(const std::string& dbName) override;
    CouchJson GetDatabaseInfo(const std::string& dbName) override;
    CouchJson GetAllDBs() override;
    CouchJson CallDatabaseFunction(const std::string& dbName, const std::string& endpoint,
                                   const CouchJson& payload) override;
    bool IsDatabaseAvailable(const std::string& dbName) override;
    bool IsDocumentAvailable(const std::string& dbName, const std::string& docId) override;
    CouchJson GetAllDocs(const std::string& dbName) override;
    CouchJson PostAllDocs(const std::string& dbName, const CouchJson& payload) override;
    CouchJson GetDocument(const std::string& dbName, const std::string& docId) override;
    std::string GetDocumentRevision(const std::string& dbName, const std::string& docId) override;
    CouchJson GetDesignDocument(const std::string& dbName, const std::string& docId) override;
    bool CopyDocument(const std::string& dbName, const std::string& sourceId,
                      const std::string& destinationId) override;
    CouchJson SaveDocument(const std::string& dbName, CouchJson& doc) override;
    std::string SaveDocumentRev(const std::string& dbName, CouchJson& doc) override;
    bool DeleteDocument(const std::string& dbName, const std::string& docId, const std::string& docRev) override;
    CouchJson GetShow(const std::string& dbName, const std::string& designName, const std::string& showName,
                      const std::string& docId) override;
    std::string PostShow(const std::string& dbName, const std::string& designName, const std::string& showName,
                         const std::string& docId, const CouchJson& payload) override;
    std::string PostShowXML(const std::string& dbName, const std::string& designName, const std::string& showName,
                            const std::string& docId, const CouchJson& payload) override;
    CouchJson GetView(const std::string& dbName, const std::string& designName, const std::string& viewName) override;
    CouchJson GetLocalDocument(const std::string& dbName, const std::string& name) override;
    CouchJson SaveLocalDocument(const std::string& dbName, const std::string& name, const CouchJson& doc) override;
    long long CountViewRows(const std::string& dbName, const std::string& designName,
                            const std::string& viewName) override;
    CouchJson PostView(const std::string& dbName, const std::string& designName, const std::string& viewName,
                       const CouchJson& payload) override;
    CouchJson GetList(const std::string& dbName, const std::string& designName, const std::string& listName,
                      const std::string& viewName) override;
    CouchJson PostList(const std::string& dbName, const std::string& designName, const std::string& listName,
                       const std::string& viewName, const CouchJson& payload) override;
    std::string SaveAttachment(const std::string& dbName, const std::string& docId, const std::string& docRev,
                               const std::string& filePath, const std::string& attachmentName) override;
    bool SaveAttachmentFromHTTP(const std::string& url, const std::string& attachmentName,
                                bool alreadyEncoded) override;
    std::string GetXml(const std::string& url) override;
    bool GetPng(const std::string& url, const std::string& filePath) override;
    void RefreshStaleView(const std::string& dbName, const std::string& designName,
                          const std::string& viewName) override;
    void StartQuery() override;
    void AddQueryParam(const std::string& paramName, const std::string& paramValue) override;
    std::string GetQueryParams() const override;
    std::string UpdateDocument(const std::string& dbName, const std::string& configDocName,
                               const std::string& updateName, const std::string& docName,
                               const CouchJson& payload) override;
    CouchJson UpdateDocumentAndReturn(const std::string& dbName, const std::string& configDocName,
                                      const std::string& updateName, const std::string& docName,
                                      const CouchJson& payload) override;
    CouchJson SaveBulk(const std::string& dbName, const CouchJson& docs) override;
    void SetNewCredentials(const std::string& newRoot, const std::string& user, const std::string& pass) override;
    CouchJson GetAllUsers() override;
    void CreateUser(CouchJson& userDoc) override;
    bool AuthenticateUser(const std::string& user, const std::string& password) override;
    void CancelReplications() override;
    bool Replicate(const std::string& source, const std::string& destination, bool continuous, bool createTarget,
                   std::int32_t retries) override;
    CouchJson GetChanges(const std::string& dbName) override;
    CouchJson WatchChangesFeed(const std::string& dbName, const std::string& seq) override;
    CouchJson WatchChangesFeedExtended(const std::string& dbName, const std::string& seq, const std::string& feed,
                                       const std::string& filter, bool includeDocs, std::int32_t timeoutMs) override;
    bool SetRevsLimit(const std::string& dbName, std::int32_t limit) override;
    void SetStopToken(std::stop_token stop) override;

private:
    enum class TVerb { Get, Post, Put, Delete, Head };
    enum class TReplyKind { Json, File };

    void CreateHttpClient();
    /// What a reply of that kind may bring; a feed's progress window adds its own wait.
    detail::TReplyBounds BoundsFor(TReplyKind kind, std::int32_t ownWaitMs = 0) const;
    /// Runs one operation's requests; an error leaves it with its texts masked (the client's exit).
    template <typename Operation>
    auto MaskingErrors(Operation&& operation) -> decltype(operation());
    /// The request routine: root + path + pending parameters (consumed), failures mapped and masked.
    void ExecuteRequest(TVerb verb, const std::string& path, CouchJson& result, const std::string& body = {});
    void RunRequest(TVerb verb, const std::string& path, CouchJson& result, const std::string& body);
    CouchJson Request(TVerb verb, const std::string& path, const std::string& body = {});
    /// A query of a view through the routine: it may wait for its first byte as long as
    /// viewFirstByteTimeoutMs allows, while the server builds the view.
    CouchJson ViewRequest(TVerb verb, const std::string& path, const std::string& body = {});
    void SendAndRead(TVerb verb, const std::string& url, CouchJson& result, const std::string& body);
    /// A reply body read as JSON; the JSON reader's error quotes the reply, so it carries the
    /// server's words.
    CouchJson ReadReply(const std::string& body) const;
    void RetryAfterServerError(TVerb verb, const std::string& url, CouchJson& result, const std::string& body);
    [[noreturn]] void RecoverFromLostConnection(const EHttpSocketError& error);
    std::string TakeAddress(const std::string& path);
    /// A HEAD through the routine: whether it succeeded (the reply's ETag stays in lastReply_).
    bool Head(const std::string& path);
    std::string LastETag() const;
    CouchJson ChangesFeed(const std::string& url, std::int32_t readTimeoutMs, bool closeOnTimeout);
    std::string UpdatePath(const std::string& dbName, const std::string& configDocName, const std::string& updateName,
                           const std::string& docName) const;
    std::string PostReplication(const CouchJson& request);

    TCouchClientOptions options_;
    std::string rootURL_;
    std::unique_ptr<detail::TCustomIndy> httpServer_;
    std::stop_token stop_;
    std::vector<std::string> queryParams_;
    detail::THttpReply lastReply_;
};

template <typename Operation>
auto TCouchDBIndy::MaskingErrors(Operation&& operation) -> decltype(operation()) {
    // The account as the request went out: a lost connection brings the configured one back.
    const detail::THttpAccount account = httpServer_->Account();
    try {
        return operation();
    } catch (...) {
        detail::RethrowMasked(account);
    }
}

}  // namespace mv
