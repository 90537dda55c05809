#pragma once

#include "couchdb/ICouchDB.h"
#include "tasks/JobCache.h"
#include "tasks/JobIndexIdentity.h"
#include "tasks/JobIndexMarker.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace mv {

/// The job list of one press host: counts its jobs, sends the whole list in pages of 250
/// rows, caches the rows it sent and turns changes-feed results into new, changed and
/// deleted jobs. Used on the job-list worker's thread only.
class JobListTracker {
public:
    /// Delivers one event to the owner: a JOBS_MSG_* id and its JSON value.
    using Sender = std::function<void(std::uint16_t id, const CouchJson& value)>;

    static constexpr int kPageSize = 250;

    /// `ip` goes into the count events, `index` into every row as "threadId".
    JobListTracker(std::string ip, int index, Sender sender);

    /// FJobsCount := the number of rows of the view "jobs"/"timestamp".
    void CountJobs(ICouchDB& couch, const std::string& dbName);
    /// Takes the job index's mark, reads the changes-feed position and the job-list view's
    /// count, then sends the whole list page by page; the feed is followed from that position.
    /// A failure is raised and leaves the feed unfollowed: a list read in part must be read
    /// again, not followed as if it were whole.
    void LoadAll(ICouchDB& couch, const std::string& dbName);
    /// Applies one changes-feed result: deleted ids first, then new and changed rows, then
    /// the document count.
    void ApplyChanges(ICouchDB& couch, const std::string& dbName, const CouchJson& changes);

    /// Whether the database is no longer the instance whose list was loaded (it was made anew
    /// or restored): another start time or uuid, a position it has not reached, or without
    /// the mark taken at the whole list; false before the first whole list.
    bool Replaced(ICouchDB& couch, const std::string& dbName) const;
    /// Stops following the feed until the next whole list.
    void Forget();
    /// Whether the job index, counted now by its job-list view, holds other jobs than the rows
    /// held: the difference between the two changed from the one seen at the whole list, and
    /// the same change was seen twice in a row (a job saved between the feed read and the count
    /// does not count). Ask it only when the feed brought nothing.
    bool CountDisagrees(ICouchDB& couch, const std::string& dbName);
    /// Whether the feed was read from the current position since the whole list was read:
    /// a feed that then refuses the position may follow a job index made anew.
    bool PositionConfirmed() const { return positionConfirmed_; }

    /// The changes-feed position; empty until the first whole list was loaded.
    const std::string& CurrentSequence() const { return FCurrentSequence; }
    int JobsCount() const { return FJobsCount; }
    const JobCache& Cache() const { return cache_; }

private:
    void LoadPages(ICouchDB& couch, const std::string& dbName);
    CouchJson JobRow(CouchJson&& viewRow, const std::string& id) const;
    void SendDocumentCount(ICouchDB& couch, const std::string& dbName);
    /// The job-list view's count less the rows held.
    long long CountDifference(ICouchDB& couch, const std::string& dbName) const;

    std::string ip_;
    int index_;
    Sender send_;
    JobCache cache_;
    int FJobsCount = 0;
    std::string FCurrentSequence;
    JobIndexIdentity identity_;
    JobIndexMarker marker_;
    bool positionConfirmed_ = false;
    /// The difference between the job-list view's count and the rows held, as seen at the
    /// whole list, and a different one seen at the last count.
    std::optional<long long> countDifference_;
    std::optional<long long> changedCountDifference_;
};

/// A sequence of the changes feed or "update_seq" as text: a text as it is, anything else
/// (CouchDB 1.x and PouchDB give numbers) as its JSON text.
std::string SequenceText(const CouchJson& sequence);

}  // namespace mv
