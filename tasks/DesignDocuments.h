#pragma once

#include "couchdb/ICouchDB.h"

#include <string_view>

namespace mv {

/// The design documents shipped with the program as data resources (tasks/design/).
inline constexpr std::string_view kDesignReport = "design_report";
inline constexpr std::string_view kDesignDailyResults = "design_daily_results";
inline constexpr std::string_view kDesignJob = "design_job";
inline constexpr std::string_view kDesignReports = "design_reports";
inline constexpr std::string_view kDesignG7 = "design_g7";
inline constexpr std::string_view kDesignInkValues = "design_ink_values";

/// The data resource `name` parsed as a JSON document (read without CR, LF and TAB).
CouchJson ReadDesignDocument(std::string_view name);

/// Installs `_design/report` in `dbName` when missing, or replaces it when the shipped
/// "version" is greater than the stored one; otherwise writes nothing. Throws, naming the
/// document, the database and the reason, when it cannot be installed or a stored one that is
/// kept has no "joblist" view.
void InstallReportDesign(ICouchDB& couch, const std::string& dbName);

/// The whole number in a design document's "version": a text of digits or an integer;
/// `fallback` when it is missing or anything else.
long long DesignVersion(const CouchJson& document, long long fallback);

}  // namespace mv
