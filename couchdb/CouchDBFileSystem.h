#pragma once

// TCouchDBFileSystem: a document store without a server, one folder per database and one
// indented UTF-8 JSON file per document (<root>/<db>/<id>.json). Only reading, checking for
// and saving whole documents do anything; every other operation answers its empty value.
//
// Database names and document ids are used as folder and file names unchanged; a name that
// would reach outside the root (a path separator, "." or "..", NUL) is refused. Folders are
// made as the account's own (MakeOwnFolder) and documents are readable by the account alone, or
// by the members of the group whose share holds them.

#include "couchdb/ICouchDB.h"

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mv {

/// A document file that exists but cannot be read as a document; the message names the file
/// and says why (for a text that is not JSON: the line, the column and the reader's reason).
class EUnreadableDocument : public std::runtime_error {
public:
    EUnreadableDocument(const std::filesystem::path& file, const std::string& reason)
        : std::runtime_error(file.string() + ": " + reason) {}
};

class TCouchDBFileSystem final : public ICouchDB {
public:
    /// Creates the root folder (with its parents) when it does not exist. Throws EUnsafePath for
    /// a folder that another account owns or may change.
    explicit TCouchDBFileSystem(const std::string& rootDocsPath);

    /// The root folder, ending in "/".
    const std::string& Root() const { return root_; }

    static std::string EncodeURIComponent(std::string_view) { return {}; }
    static std::int64_t ReturnNumericRevision(const std::string&) { return 0; }

    /// The document from its file; {} when it is missing, unreadable or not JSON. Creates the
    /// database's folder. Never throws.
    CouchJson GetDocument(const std::string& dbName, const std::string& docId) override;
    /// The document from its file; {} when there is no file. Throws EUnreadableDocument when
    /// the file cannot be read or holds no JSON object. Creates nothing.
    CouchJson ReadDocument(const std::string& dbName, const std::string& docId) const;
    /// The file that holds a document. Throws for a refused name.
    std::filesystem::path DocumentFile(const std::string& dbName, const std::string& docId) const;
    /// Whether the document's file exists. Creates nothing.
    bool IsDocumentAvailable(const std::string& dbName, const std::string& docId) override;
    /// Writes the document unchanged to the file named by its "_id" and answers {}. The file is
    /// replaced atomically and made private (0600; 0660 of the share's group in a group share).
    /// Throws for a refused name or a failure of the file system.
    CouchJson SaveDocument(const std::string& dbName, CouchJson& doc) override;
    /// SaveDocument, then "1".
    std::string SaveDocumentRev(const std::string& dbName, CouchJson& doc) override;

    bool CreateDatabase(const std::string&) override { return false; }
    bool DeleteDatabase(const std::string&) override { return false; }
    bool CompactDatabase(const std::string&) override { return false; }
    CouchJson GetDatabaseInfo(const std::string&) override { return {}; }
    CouchJson GetAllDBs() override { return {}; }
    CouchJson CallDatabaseFunction(const std::string&, const std::string&, const CouchJson&) override { return {}; }
    bool IsDatabaseAvailable(const std::string&) override { return false; }
    CouchJson GetAllDocs(const std::string&) override { return {}; }
    CouchJson PostAllDocs(const std::string&, const CouchJson&) override { return {}; }
    std::string GetDocumentRevision(const std::string&, const std::string&) override { return {}; }
    CouchJson GetDesignDocument(const std::string&, const std::string&) override { return {}; }
    bool CopyDocument(const std::string&, const std::string&, const std::string&) override { return false; }
    bool DeleteDocument(const std::string&, const std::string&, const std::string&) override { return false; }
    CouchJson GetShow(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    std::string PostShow(const std::string&, const std::string&, const std::string&, const std::string&,
                         const CouchJson&) override {
        return {};
    }
    std::string PostShowXML(const std::string&, const std::string&, const std::string&, const std::string&,
                            const CouchJson&) override {
        return {};
    }
    CouchJson GetView(const std::string&, const std::string&, const std::string&) override { return {}; }
    CouchJson GetLocalDocument(const std::string&, const std::string&) override { return {}; }
    CouchJson SaveLocalDocument(const std::string&, const std::string&, const CouchJson&) override { return {}; }
    long long CountViewRows(const std::string&, const std::string&, const std::string&) override { return 0; }
    CouchJson PostView(const std::string&, const std::string&, const std::string&, const CouchJson&) override {
        return {};
    }
    CouchJson GetList(const std::string&, const std::string&, const std::string&, const std::string&) override {
        return {};
    }
    CouchJson PostList(const std::string&, const std::string&, const std::string&, const std::string&,
                       const CouchJson&) override {
        return {};
    }
    std::string SaveAttachment(const std::string&, const std::string&, const std::string&, const std::string&,
                               const std::string&) override {
        return {};
    }
    bool SaveAttachmentFromHTTP(const std::string&, const std::string&, bool) override { return false; }
    std::string GetXml(const std::string&) override { return {}; }
    bool GetPng(const std::string&, const std::string&) override { return false; }
    void RefreshStaleView(const std::string&, const std::string&, const std::string&) override {}
    void StartQuery() override {}
    void AddQueryParam(const std::string&, const std::string&) override {}
    std::string GetQueryParams() const override { return {}; }
    std::string UpdateDocument(const std::string&, const std::string&, const std::string&, const std::string&,
                               const CouchJson&) override {
        return {};
    }
    CouchJson UpdateDocumentAndReturn(const std::string&, const std::string&, const std::string&, const std::string&,
                                      const CouchJson&) override {
        return {};
    }
    CouchJson SaveBulk(const std::string&, const CouchJson&) override { return {}; }
    void SetNewCredentials(const std::string&, const std::string&, const std::string&) override {}
    CouchJson GetAllUsers() override { return {}; }
    void CreateUser(CouchJson&) override {}
    bool AuthenticateUser(const std::string&, const std::string&) override { return false; }
    void CancelReplications() override {}
    bool Replicate(const std::string&, const std::string&, bool, bool, std::int32_t) override { return false; }
    CouchJson GetChanges(const std::string&) override { return {}; }
    CouchJson WatchChangesFeed(const std::string&, const std::string&) override { return {}; }
    CouchJson WatchChangesFeedExtended(const std::string&, const std::string&, const std::string&, const std::string&,
                                       bool, std::int32_t) override {
        return {};
    }
    bool SetRevsLimit(const std::string&, std::int32_t) override { return false; }

private:
    std::filesystem::path DatabaseFolder(const std::string& dbName) const;

    std::string root_;
};

}  // namespace mv
