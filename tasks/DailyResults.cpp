/*
 * Answers the daily results by querying one view twice over the same key range: once reduced into
 * groups, once as single rows. The design document must be in the database before either query, so
 * it is installed first.
 */
#include "tasks/DailyResults.h"

#include "foundation/DateTime.h"
#include "foundation/TStr.h"
#include "tasks/DesignDocuments.h"

namespace mv {

namespace {

constexpr const char* kDailyResultsId = "_design/daily-results";
constexpr const char* kDailyResultsName = "daily-results";
// The JSON text "\uFFFF": the key range then ends behind every day.
constexpr const char* kEndOfKeys = "\"\\uFFFF\"";

void InstallDailyResultsDesign(ICouchDB& couch, const std::string& dbName) {
    if (couch.IsDocumentAvailable(dbName, kDailyResultsId)) {
        return;
    }
    CouchJson design = ReadDesignDocument(kDesignDailyResults);
    // CouchDB creates a new document without a revision; one carried over from elsewhere would
    // count as a conflict.
    design.erase("_rev");
    couch.SaveDocument(dbName, design);
}

void QueueKeyRange(ICouchDB& couch, const std::string& start) {
    // CouchDB takes keys as JSON, so dump() puts the date in quotes.
    couch.AddQueryParam("startkey", CouchJson(start).dump());
    couch.AddQueryParam("endkey", kEndOfKeys);
}

}  // namespace

std::string LocalDateDaysAgo(int days) { return TStr::GetISODate(NowLocal() - days, false).substr(0, 10); }

std::string DailyResultsStart(const std::string& startDate) {
    if (!startDate.empty()) {
        return startDate;
    }
    constexpr int kSevenDays = 168 / 24;
    return LocalDateDaysAgo(kSevenDays);
}

CouchJson FetchDailyResults(ICouchDB& couch, const std::string& dbName, const std::string& startDate) {
    const std::string start = DailyResultsStart(startDate);
    InstallDailyResultsDesign(couch, dbName);

    QueueKeyRange(couch, start);
    couch.AddQueryParam("group_level", "1");
    CouchJson data = couch.GetView(dbName, kDailyResultsName, kDailyResultsName);

    QueueKeyRange(couch, start);
    // CouchDB reduces by default when a view has a reduce function; this asks for the rows behind
    // the groups.
    couch.AddQueryParam("reduce", "false");
    CouchJson jobs = couch.GetView(dbName, kDailyResultsName, kDailyResultsName);

    return CouchJson{{"data", std::move(data)}, {"jobs", std::move(jobs)}};
}

}  // namespace mv
