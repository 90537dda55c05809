/*
 * Derives the log document of a CTP export, and the id made of press and target set, from the
 * members of the export document.
 */
#include "tasks/ExportCTPDocuments.h"

#include "tasks/ExportCTPMembers.h"

namespace mv {

using Json = nlohmann::ordered_json;

Json BuildExportLogDocument(const Json& exportDoc, bool manual, const TExportCTPJobList& uniqueJobs,
                            const TExportCTPJobList& allJobs) {
    // An object from the start, so an export without inks logs {} and not null.
    Json inks = Json::object();
    for (const Json& merged : exportDoc.value("inks", Json::array())) {
        // The name becomes the key, so of two records with the same name the later one stays.
        inks[TextMember(merged, "name")] = merged;
    }
    return Json{{"type", "log"},
                {"press", TextMember(exportDoc, "press_name")},
                {"targetset", TextMember(exportDoc, "targetset_name")},
                {"timestamp", TextMember(exportDoc, "timestamp_export")},
                {"manual", manual},
                {"inks", std::move(inks)},
                {"aggregate", exportDoc.value("aggregate", Json::object())},
                {"jobs", uniqueJobs.Names()},
                {"all_jobs", allJobs.Names()}};
}

std::string ExportDocumentId(const Json& exportDoc) {
    return TextMember(exportDoc, "press_name") + "-" + TextMember(exportDoc, "targetset_name");
}

}  // namespace mv
