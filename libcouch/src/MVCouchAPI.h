#pragma once

// TMVCouchAPI: the maintenance operations behind the library's exports. Texts are UTF-8
// except the spot look-up's, which are 8-bit texts in the locale's character set. Every
// operation answers its own failures ("error_" + message, false or an empty text); each call
// makes its own clients of the local server and releases them before it returns.

#include <cstdint>
#include <string>
#include <vector>

namespace mv::mvcouch {

class TMVCouchAPI {
public:
    TMVCouchAPI() = delete;

    /// "ok", "skip" or "error_" + message.
    static std::string BringCouchFileTo5984(const std::string& fileName, const std::string& couchDataPath,
                                            bool forceOverwrite);
    /// True when the server is in the single-node setup afterwards.
    static bool EnableSingleNode(const std::string& user, const std::string& password);
    /// "press_connections"."id" of "config-perfect"; empty on any failure.
    static std::string GetActivePressConnectionName();
    /// The first matching spot document as compact JSON text (8-bit); empty when none or on failure.
    static std::string GetSpotByName(const std::string& spotName);
    /// The upgraded value table as compact JSON text; empty when nothing was inserted or on failure.
    /// Empty existingDoc / configDoc are read from the server, and then the table is saved back.
    static std::string UpgradePressConnections(const std::string& newDoc, const std::string& existingDoc,
                                               const std::string& configDoc);
    /// "ok" or "error_" + message.
    static std::string AddOrReplaceDocuments(const std::vector<std::string>& rawJsonArray, const std::string& dbName,
                                             const std::string& tempPath, bool fullOverwrite, bool mergeNewFields);
    /// True when the server accepted the limit.
    static bool SetRevsLimit(const std::string& dbName, std::int32_t newLimit);
};

}  // namespace mv::mvcouch
