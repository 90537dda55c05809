// TMVCouchAPI::AddOrReplaceDocuments: documents of JSON files added to a database, replacing or
// merging into the stored ones as the caller chooses, written with one bulk request.

#include "MVCouchAPI.h"

#include "couchdb/detail/JsonReply.h"
#include "detail/ErrorAnswer.h"
#include "detail/FolderPath.h"
#include "detail/LocalServer.h"
#include "foundation/BoundedJson.h"
#include "foundation/TStr.h"

#include <stdexcept>
#include <unordered_map>

namespace mv::mvcouch {
namespace {

/// The documents of the files: each stored under its "_id" (a later one replaces an earlier
/// one), and every "_id" in reading order, repeats included.
struct TFileDocuments {
    std::unordered_map<std::string, CouchJson> byId;
    CouchJson ids = CouchJson::array();

    void Add(CouchJson doc) {
        if (!doc.is_object()) return;  // an element that is not a document adds nothing
        doc.erase("_rev");
        std::string id = mv::detail::MemberText(doc, "_id");
        ids.push_back(id);
        byId[id] = std::move(doc);
    }
};

CouchJson ReadJsonFile(const std::string& folder, const std::string& fileName) {
    try {
        return ParseBoundedJson<CouchJson>(TStr::ReadUnicodeSafe(detail::InFolder(folder, fileName)));
    } catch (const std::exception& error) {
        throw std::runtime_error("Error reading file: " + fileName + ": " + error.what());
    }
}

TFileDocuments ReadFileDocuments(const std::vector<std::string>& fileNames, const std::string& folder) {
    TFileDocuments documents;
    for (const auto& fileName : fileNames) {
        CouchJson value = ReadJsonFile(folder, fileName);
        if (value.is_object()) {
            documents.Add(std::move(value));
        } else if (value.is_array()) {
            for (auto& element : value) documents.Add(std::move(element));
        }
    }
    return documents;
}

/// The rows of the database for the ids, deleted documents included.
CouchJson LookUpStored(ICouchDB& client, const std::string& dbName, const CouchJson& ids, bool withDocuments) {
    try {
        if (withDocuments) client.AddQueryParam("include_docs", "true");
        client.AddQueryParam("deleted", "true");
        return client.PostAllDocs(dbName, CouchJson{{"keys", ids}});
    } catch (const std::exception& error) {
        throw std::runtime_error(std::string("Error reading existing revisions: ") + error.what());
    }
}

/// The stored document with every top-level member of `fileDoc` that it lacks.
CouchJson MergedNewFields(CouchJson stored, const CouchJson& fileDoc) {
    for (const auto& [name, value] : fileDoc.items())
        if (!stored.contains(name)) stored[name] = value;
    return stored;
}

CouchJson DocumentsToSave(const CouchJson& rows, const std::unordered_map<std::string, CouchJson>& byId,
                          bool fullOverwrite, bool mergeNewFields) {
    CouchJson toSave = CouchJson::array();
    for (const auto& row : rows) {
        const std::string key = mv::detail::MemberText(row, "key");
        auto found = byId.find(key);
        if (found == byId.end()) continue;
        const CouchJson& fileDoc = found->second;
        if (row.contains("error")) {
            toSave.push_back(fileDoc);
        } else if (fullOverwrite) {
            CouchJson replacement = fileDoc;
            replacement["_rev"] = row.at("value").at("rev");
            toSave.push_back(std::move(replacement));
        } else if (mergeNewFields) {
            // A deleted document has no stored content to merge into; it stays deleted.
            const CouchJson* stored = row.contains("doc") && row["doc"].is_object() ? &row["doc"] : nullptr;
            if (stored) toSave.push_back(MergedNewFields(*stored, fileDoc));
        }
    }
    return toSave;
}

}  // namespace

std::string TMVCouchAPI::AddOrReplaceDocuments(const std::vector<std::string>& rawJsonArray, const std::string& dbName,
                                               const std::string& tempPath, bool fullOverwrite, bool mergeNewFields) {
    try {
        ICouchDBPtr local = detail::MakeLocalClient();
        if (!local->IsDocumentAvailable(dbName, "")) local->CreateDatabase(dbName);
        TFileDocuments documents = ReadFileDocuments(rawJsonArray, tempPath);
        CouchJson rows = LookUpStored(*local, dbName, documents.ids, mergeNewFields);
        CouchJson toSave = DocumentsToSave(rows, documents.byId, fullOverwrite, mergeNewFields);
        if (!toSave.empty()) local->SaveBulk(dbName, toSave);
        return "ok";
    } catch (const std::exception& error) {
        return detail::ErrorAnswer(error.what());
    }
}

}  // namespace mv::mvcouch
