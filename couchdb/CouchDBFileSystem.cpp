#include "couchdb/CouchDBFileSystem.h"

#include "foundation/TStr.h"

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
    std::filesystem::create_directories(root_);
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
        std::filesystem::path file = DocumentFile(dbName, docId);
        std::filesystem::create_directories(file.parent_path());
        if (!std::filesystem::exists(file)) return CouchJson::object();
        // Callers read members of the answer: a file holding anything but an object holds no document.
        CouchJson document = CouchJson::parse(TStr::ReadUnicodeSafe(file));
        return document.is_object() ? document : CouchJson::object();
    } catch (const std::exception&) {
        return CouchJson::object();
    }
}

bool TCouchDBFileSystem::IsDocumentAvailable(const std::string& dbName, const std::string& docId) {
    if (!IsSafeName(dbName) || !IsSafeName(docId)) return false;
    std::error_code ignored;
    return std::filesystem::exists(DocumentFile(dbName, docId), ignored);
}

CouchJson TCouchDBFileSystem::SaveDocument(const std::string& dbName, CouchJson& doc) {
    std::filesystem::path file = DocumentFile(dbName, IdOf(doc));
    std::filesystem::create_directories(file.parent_path());
    TStr(doc.dump(kIndent)).WriteUnicodeSafe(file);
    return CouchJson::object();
}

std::string TCouchDBFileSystem::SaveDocumentRev(const std::string& dbName, CouchJson& doc) {
    SaveDocument(dbName, doc);
    return "1";
}

}  // namespace mv
