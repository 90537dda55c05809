/*
 * Mirrors the job list of one job index and reports it through send_. LoadAll reads the list page
 * by page into cache_ and sends each page; ApplyChanges then carries the answers of the changes
 * feed into the cache and sends updates and deletions. FCurrentSequence is the feed position
 * reached, and while it is empty Replaced answers false. CountJobs belongs before LoadAll, because
 * its count bounds the paging loop. Replaced and CountDisagrees tell the caller when the cached
 * list may no longer fit the database.
 */
#include "tasks/JobListTracker.h"

#include "tasks/DebugOutput.h"
#include "tasks/JobsMessages.h"

#include <cstdio>
#include <optional>

namespace mv {

namespace {

constexpr const char* kJobsDesign = "jobs";
constexpr const char* kTimestampView = "timestamp";
constexpr const char* kReportDesign = "report";
constexpr const char* kJoblistView = "joblist";

/// Where the next page starts: the 251st row of the previous request.
struct Continuation {
    CouchJson key;
    std::string id;
};

// Text comes back without the quotes that dump would add.
std::string KeyText(const CouchJson& key) { return key.is_string() ? key.get<std::string>() : key.dump(); }

void QueuePageQuery(ICouchDB& couch, const std::optional<Continuation>& from) {
    couch.AddQueryParam("descending", "true");
    if (from) {
        // The key as a JSON value: a text key goes between double quotes, escaped.
        couch.AddQueryParam("startkey", from->key.dump());
        // Several jobs may share one key. CouchDB orders those by id, so the id is needed to go on
        // at the right row among them.
        couch.AddQueryParam("startkey_docid", from->id);
    }
    // The one row beyond the page shows whether another page follows.
    couch.AddQueryParam("limit", std::to_string(JobListTracker::kPageSize + 1));
}

}  // namespace

std::string SequenceText(const CouchJson& sequence) {
    if (sequence.is_null()) {
        return {};
    }
    return sequence.is_string() ? sequence.get<std::string>() : sequence.dump();
}

JobListTracker::JobListTracker(std::string ip, int index, Sender sender)
    : ip_(std::move(ip)), index_(index), send_(std::move(sender)) {}

void JobListTracker::CountJobs(ICouchDB& couch, const std::string& dbName) {
    FJobsCount = static_cast<int>(couch.GetView(dbName, kJobsDesign, kTimestampView).size());
}

// The feed position is read before the pages: a job saved while they are read then comes
// again through the feed, where after them it would be passed over.
void JobListTracker::LoadAll(ICouchDB& couch, const std::string& dbName) {
    Forget();
    marker_.Take(couch, dbName);
    const CouchJson info = couch.GetDatabaseInfo(dbName);
    const long long listed = couch.CountViewRows(dbName, kReportDesign, kJoblistView);
    LoadPages(couch, dbName);
    // Set only after LoadPages has returned: if a request throws before this, the position stays
    // empty and no half-loaded list is taken as followed.
    identity_ = JobIndexIdentity::Of(info);
    FCurrentSequence = SequenceText(info.value("update_seq", CouchJson()));
    // The view's count and the cache need not agree from the start. If 105 rows are counted and
    // 100 cached, 5 is the difference that later checks expect.
    countDifference_ = listed - static_cast<long long>(cache_.Size());
}

bool JobListTracker::Replaced(ICouchDB& couch, const std::string& dbName) const {
    if (FCurrentSequence.empty()) return false;
    // The marker is read only when identity and position show no replacement.
    return identity_.ReplacedBy(couch.GetDatabaseInfo(dbName), FCurrentSequence) || marker_.Lost(couch, dbName);
}

// The cached rows stay; LoadPages is what clears them.
void JobListTracker::Forget() {
    FCurrentSequence.clear();
    identity_ = {};
    marker_.Forget();
    positionConfirmed_ = false;
    countDifference_.reset();
    changedCountDifference_.reset();
}

long long JobListTracker::CountDifference(ICouchDB& couch, const std::string& dbName) const {
    return couch.CountViewRows(dbName, kReportDesign, kJoblistView) - static_cast<long long>(cache_.Size());
}

bool JobListTracker::CountDisagrees(ICouchDB& couch, const std::string& dbName) {
    if (!countDifference_) return false;
    const long long difference = CountDifference(couch, dbName);
    if (difference == *countDifference_) {
        changedCountDifference_.reset();
        return false;
    }
    // A changed difference counts only when two calls in a row see the same one, as the count may
    // run ahead of changes not applied yet. From a start of 5, readings of 6 and 6 answer false,
    // then true; 6 and 7 answer false twice, and a 5 in between starts over.
    const bool seenBefore = changedCountDifference_ == difference;
    changedCountDifference_ = difference;
    return seenBefore;
}

CouchJson JobListTracker::JobRow(CouchJson&& viewRow, const std::string& id) const {
    auto value = viewRow.find("value");
    // The value is moved out of `viewRow`, so callers read the id from it beforehand. The two
    // members set below replace any of the same name in the value.
    CouchJson row = value != viewRow.end() && value->is_object() ? std::move(*value) : CouchJson::object();
    row["_id"] = id;
    row["threadId"] = index_;
    return row;
}

void JobListTracker::LoadPages(ICouchDB& couch, const std::string& dbName) {
    cache_.Clear();
    int loaded = 0;
    std::string newestKey;
    std::optional<Continuation> from;
    // The body runs before the condition, so an empty job index still gets its count message.
    // Paging ends when no extra row came back or the counted total is reached.
    do {
        QueuePageQuery(couch, from);
        const CouchJson rows = couch.GetView(dbName, kJobsDesign, kTimestampView);
        CouchJson body{{"keys", CouchJson::array()}};
        const std::size_t pageRows = std::min<std::size_t>(rows.size(), kPageSize);
        for (std::size_t r = 0; r < pageRows; ++r) {
            // The timestamp view supplies the order and the ids; the rows themselves come from the
            // joblist view, asked for with these ids as keys.
            body["keys"].push_back(rows[r].value("id", std::string()));
            // Rows come in descending key order, so the first one has the highest key. It is kept
            // over all pages and sent with each count.
            if (newestKey.empty()) {
                newestKey = KeyText(rows[r].value("key", CouchJson()));
            }
        }

        CouchJson page = CouchJson::array();
        for (auto& viewRow : couch.PostView(dbName, kReportDesign, kJoblistView, body)) {
            const std::string id = KeyText(viewRow.value("key", CouchJson()));
            CouchJson row = JobRow(std::move(viewRow), id);
            row["already"] = 0;
            // Put stores the row as text and must come before the move into `page`, which empties
            // it.
            cache_.Put(id, row);
            page.push_back(std::move(row));
            ++loaded;
        }

        from.reset();
        if (rows.size() > static_cast<std::size_t>(kPageSize)) {
            const CouchJson& next = rows[kPageSize];
            from = Continuation{next.value("key", CouchJson()), next.value("id", std::string())};
        }

        char line[96];
        std::snprintf(line, sizeof line, "Getting jobs (%d) %d / %d", index_, loaded, FJobsCount);
        tasks::DebugOutput(line);
        send_(JOBS_MSG_COUNT, CouchJson{{"ip", ip_}, {"count", loaded}, {"total", FJobsCount}, {"lastjob", newestKey}});
        send_(JOBS_MSG_JOBS, page);
    } while (from && loaded < FJobsCount);
}

void JobListTracker::ApplyChanges(ICouchDB& couch, const std::string& dbName, const CouchJson& changes) {
    positionConfirmed_ = true;
    const CouchJson results = changes.value("results", CouchJson::array());
    if (results.empty()) {
        return;
    }
    std::vector<std::string> deleted;
    CouchJson body{{"keys", CouchJson::array()}};
    for (const auto& result : results) {
        const std::string id = result.value("id", std::string());
        if (result.value("deleted", false)) {
            deleted.push_back(id);
        } else {
            body["keys"].push_back(id);
        }
        // The position follows each result, so the last one's remains.
        FCurrentSequence = SequenceText(result.value("seq", CouchJson()));
    }

    CouchJson updated = CouchJson::array();
    // A batch of deletions alone needs no view request.
    if (!body["keys"].empty()) {
        for (auto& viewRow : couch.PostView(dbName, kReportDesign, kJoblistView, body)) {
            const std::string id = viewRow.value("id", std::string());
            CouchJson row = JobRow(std::move(viewRow), id);
            // Asked before Put, after which the id would be found in any case, and needed for the
            // row text that Put stores.
            const bool already = cache_.Contains(id);
            row["already"] = already ? 1 : 0;
            cache_.Put(id, row);
            updated.push_back(std::move(row));
        }
    }

    if (!deleted.empty()) {
        tasks::DebugOutput("Deleting jobs " + std::to_string(deleted.size()));
        cache_.Remove(deleted);
        // Another host may hold jobs of the same ids: the deletion names its host.
        send_(JOBS_MSG_DELETED, CouchJson{{"ip", ip_}, {"index", index_}, {"ids", deleted}});
    }
    if (!updated.empty()) {
        tasks::DebugOutput("Updating jobs " + std::to_string(updated.size()));
        send_(JOBS_MSG_JOBS, updated);
        SendDocumentCount(couch, dbName);
    }
}

void JobListTracker::SendDocumentCount(ICouchDB& couch, const std::string& dbName) {
    const auto count = couch.GetAllDocs(dbName).size();
    // Unlike the count messages of LoadPages, this one carries no "total" and no "lastjob", so a
    // receiver must cope without them.
    send_(JOBS_MSG_COUNT, CouchJson{{"ip", ip_}, {"count", count}});
}

}  // namespace mv
