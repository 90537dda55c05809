#include "couchdb/CouchDBFileSystem.h"

#include "foundation/BoundedJson.h"
#include "foundation/OwnFolders.h"
#include "foundation/TStr.h"
#include "foundation/detail/AtomicFile.h"

#include <stdexcept>

namespace mv {
namespace {

constexpr int kIndent = 2;

/// A database name or document id that stays one folder or file name below the root.
bool IsSafeName(std::string_view name) {
    return name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

void RequireSafeName(const std::string& name, const char* kind) {
    if (!IsSafeName(name)) throw std::invalid_argument(std::string("Invalid ") + kind + " name for the document store");
}

std::string IdOf(const CouchJson& doc) {
    auto id = doc.is_object() ? doc.find("_id") : doc.end();
    return id != doc.end() && id->is_string() ? id->get<std::string>() : std::string();
}

}  // namespace

TCouchDBFileSystem::TCouchDBFileSystem(const std::string& rootDocsPath) : root_(rootDocsPath) {
    if (root_.empty() || root_.back() != '/') root_ += '/';
    MakeOwnFolder(root_);
}

std::filesystem::path TCouchDBFileSystem::DatabaseFolder(const std::string& dbName) const {
    RequireSafeName(dbName, "database");
    return std::filesystem::path(root_ + dbName);
}

std::filesystem::path TCouchDBFileSystem::DocumentFile(const std::string& dbName, const std::string& docId) const {
    RequireSafeName(docId, "document");
    return DatabaseFolder(dbName) / (docId + ".json");
}

CouchJson TCouchDBFileSystem::GetDocument(const std::string& dbName, const std::string& docId) {
    try {
        MakeOwnFolder(DocumentFile(dbName, docId).parent_path());
        return ReadDocument(dbName, docId);
    } catch (const std::exception&) {
        return CouchJson::object();
    }
}

CouchJson TCouchDBFileSystem::ReadDocument(const std::string& dbName, const std::string& docId) const {
    const std::filesystem::path file = DocumentFile(dbName, docId);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) return CouchJson::object();
    std::string text;
    try {
        text = TStr::ReadUnicodeSafe(file);
    } catch (const std::runtime_error& e) {
        // The message names the file already: only its cause is kept.
        std::string_view cause = e.what();
        const std::string named = "Error reading file " + file.string() + ": ";
        if (cause.starts_with(named)) cause.remove_prefix(named.size());
        throw EUnreadableDocument(file, std::string(cause));
    }
    CouchJson document;
    try {
        document = ParseJsonDocument<CouchJson>(text);
    } catch (const EJsonText& e) {
        throw EUnreadableDocument(file, e.what());
    }
    // Callers read members of the answer: a file holding anything but an object holds no document.
    if (!document.is_object()) throw EUnreadableDocument(file, "no JSON object");
    return document;
}

bool TCouchDBFileSystem::IsDocumentAvailable(const std::string& dbName, const std::string& docId) {
    if (!IsSafeName(dbName) || !IsSafeName(docId)) return false;
    std::error_code ignored;
    return std::filesystem::exists(DocumentFile(dbName, docId), ignored);
}

CouchJson TCouchDBFileSystem::SaveDocument(const std::string& dbName, CouchJson& doc) {
    std::filesystem::path file = DocumentFile(dbName, IdOf(doc));
    MakeOwnFolder(file.parent_path());
    // Documents hold passwords (the mail account's): nobody but the account, or the members of
    // the group the folder is shared with, reads them.
    detail::ReplaceFileAtomically(file, doc.dump(kIndent), detail::FileAccess::Private);
    return CouchJson::object();
}

std::string TCouchDBFileSystem::SaveDocumentRev(const std::string& dbName, CouchJson& doc) {
    SaveDocument(dbName, doc);
    return "1";
}

}  // namespace mv
