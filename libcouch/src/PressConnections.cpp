// TMVCouchAPI: the press-connection values upgraded to a new field layout, and the active
// press connection.

#include "MVCouchAPI.h"

#include "couchdb/detail/JsonReply.h"
#include "detail/LocalServer.h"
#include "detail/PressLayoutUpgrade.h"
#include "foundation/BoundedJson.h"

#include <stdexcept>

namespace mv::mvcouch {
namespace {

constexpr const char* kCentralDb = "morvena-central";
constexpr const char* kConfigDocId = "config-perfect";

CouchJson ObjectFrom(const std::string& jsonText) {
    // Text that is not valid JSON and valid JSON of another kind, such as "[]", both end in an
    // exception, which UpgradePressConnections turns into its empty answer.
    CouchJson value = ParseBoundedJson<CouchJson>(jsonText);
    if (!value.is_object()) throw std::runtime_error("Not a JSON object");
    return value;
}

/// The value table held as JSON text in "press_connections"."values".
CouchJson StoredValueTable(const CouchJson& configDoc) {
    // The table is JSON inside a JSON string, so it is parsed a second time: the member holds "[]"
    // as text, not an array. A missing member throws in at(), a member that is no string in get().
    const CouchJson& text = configDoc.at("press_connections").at("values");
    CouchJson values = ParseBoundedJson<CouchJson>(text.get<std::string>());
    if (!values.is_array()) throw std::runtime_error("The press-connection values are not a list");
    return values;
}

}  // namespace

std::string TMVCouchAPI::UpgradePressConnections(const std::string& newDoc, const std::string& existingDoc,
                                                 const std::string& configDoc) {
    try {
        ICouchDBPtr local = detail::MakeLocalClient();
        CouchJson newLayout = ObjectFrom(newDoc);
        // The stored layout is looked up under the new layout's own "_id", so this has to run
        // while the server still holds the old layout; otherwise there is no difference left to
        // find.
        CouchJson storedLayout = existingDoc.empty()
                                     ? local->GetDocument(kCentralDb, mv::detail::MemberText(newLayout, "_id"))
                                     : ObjectFrom(existingDoc);
        auto insertions = detail::FindNewFields(newLayout, storedLayout);
        // Leaving here means that the configuration is neither read nor written when the layout
        // brings no new field.
        if (insertions.empty()) return {};

        CouchJson config = configDoc.empty() ? local->GetDocument(kCentralDb, kConfigDocId) : ObjectFrom(configDoc);
        CouchJson values = StoredValueTable(config);
        detail::ApplyInsertions(values, insertions);
        std::string upgraded = values.dump();
        if (configDoc.empty()) {
            // The table goes back as text, the form StoredValueTable expects on the next upgrade.
            // The other members of the fetched document, its "_rev" included, are saved unchanged.
            // If the save throws, the answer is empty although the table was already upgraded in
            // memory.
            config["press_connections"]["values"] = upgraded;
            local->SaveDocument(kCentralDb, config);
        }
        return upgraded;
    } catch (const std::exception&) {
        return {};
    }
}

std::string TMVCouchAPI::GetActivePressConnectionName() {
    try {
        CouchJson config = detail::MakeLocalClient()->GetDocument(kCentralDb, kConfigDocId);
        // The pointer refers into config, so config must outlive it. A missing member gives a null
        // pointer and then an empty text.
        const CouchJson* connections =
            config.is_object() && config.contains("press_connections") ? &config["press_connections"] : nullptr;
        return connections ? mv::detail::MemberText(*connections, "id") : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace mv::mvcouch
