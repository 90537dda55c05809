#pragma once

#include "couchdb/ICouchDB.h"

#include <string>

namespace mv {

/// The daily results of a job index database from `startDate` ("yyyy-mm-dd"; empty: the day
/// seven days before now) on: {"data": rows per day, "jobs": rows per scored job}.
/// Installs `_design/daily-results` the first time. Errors are raised.
CouchJson FetchDailyResults(ICouchDB& couch, const std::string& dbName, const std::string& startDate);

/// The first day of the daily results: `startDate` itself, or the local date 168 hours ago.
std::string DailyResultsStart(const std::string& startDate);

/// The local date `days` days before now, "yyyy-mm-dd".
std::string LocalDateDaysAgo(int days);

}  // namespace mv
