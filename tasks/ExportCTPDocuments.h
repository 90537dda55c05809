#pragma once

#include "tasks/ExportCTPJobList.h"

#include <nlohmann/json.hpp>

namespace mv {

/// The database of the export and log documents.
inline constexpr const char* kCtpExportDatabase = "morvena-ctp-export";

/// The log document of an export: {"type": "log", "press", "targetset", "timestamp", "manual",
/// "inks" (merged ink name -> merged record), "aggregate", "jobs", "all_jobs"}; no "_id".
/// `exportDoc` is the export document while it still holds "aggregate" and "inks".
nlohmann::ordered_json BuildExportLogDocument(const nlohmann::ordered_json& exportDoc, bool manual,
                                              const TExportCTPJobList& uniqueJobs, const TExportCTPJobList& allJobs);

/// "press_name-targetset_name" of the export document.
std::string ExportDocumentId(const nlohmann::ordered_json& exportDoc);

}  // namespace mv
