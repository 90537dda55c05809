#pragma once

// What the job-list tests share: a job index filled through raw HTTP, and a recorder of the
// events that a jobs manager delivers on the main loop.

#include "tasks/JobsManager.h"
#include "tasks/MainLoop.h"
#include "tests/support/CouchPeer.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace mv::test {

/// The job index database of a press.
inline constexpr const char* kJobs = "morvena-jobs";

using Json = nlohmann::ordered_json;

/// Short pauses: the tests wait for states, the pauses only decide how soon they come.
inline const TJobsRetry kQuickRetry{{std::chrono::milliseconds(50), std::chrono::milliseconds(200)},
                                    {std::chrono::milliseconds(100), std::chrono::milliseconds(400)}};

/// Job i (1-based, oldest first): id "job-%06d", database "jobdb-%06d", a timestamp i minutes
/// after a fixed start, so the newest job has the greatest key.
std::string JobId(int i);
std::string JobDbName(int i);
std::string JobTimestamp(int i);
Json JobIndexDocument(int i);

/// Creates `db` with the design document "jobs" and its view "timestamp" (one row per
/// document with a "timestamp", keyed by it).
void CreateJobIndex(const CouchPeer& peer, const std::string& db);
/// Writes documents in batches through _bulk_docs; throws on a failure.
void BulkSave(const CouchPeer& peer, const std::string& db, const std::vector<Json>& docs);
/// Creates `db` as a job index holding jobs 1..count.
void FillJobIndex(const CouchPeer& peer, const std::string& db, int count);
Json GetJson(const CouchPeer& peer, const std::string& path);
/// PUT of a document (with its current "_rev" when it has one); answers the reply.
Json PutJson(const CouchPeer& peer, const std::string& path, const Json& body);
/// The report design document as a later program of the suite leaves it: the worker keeps it.
Json LaterReportDesign();

struct JobsEvent {
    std::uint16_t id;
    std::string text;
    Json Value() const { return Json::parse(text); }
};

/// The job ids that the page lists after `events`, as it applies them: rows of pages and
/// changes added, deletions removed, and every row dropped when the host is up and not resumed
/// (its whole list follows).
std::set<std::string> ListedJobIds(const std::vector<JobsEvent>& events);
/// The job ids that the deletion events among `events` name for host `index`.
std::set<std::string> DeletedJobIds(const std::vector<JobsEvent>& events, int index = 0);
/// The ids of the documents of `db` other than design documents.
std::set<std::string> JobIdsOf(const CouchPeer& peer, const std::string& db);

/// Runs a jobs manager on its own main loop and keeps every event it delivers.
class JobsRecorder {
public:
    /// With `loadOnHostUp`, answers every host-up event that is not "resumed" with GetAllJobs,
    /// as the program does.
    JobsRecorder(const std::vector<std::string>& hostIps, bool loadOnHostUp = true, TJobsRetry retry = {},
                 TJobsTimeouts timeouts = {});
    ~JobsRecorder();
    /// Ends the manager and the loop now, as the program's end does.
    void Shutdown();

    TJobsManager& Manager() { return *manager_; }
    tasks::MainLoop& Loop() { return loop_; }
    std::vector<JobsEvent>& Events() { return events_; }

    /// Runs the loop until `done` or `timeout`; answers `done()`.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));
    /// Runs the loop until an event with `id` arrives after position `from`; answers its position.
    std::size_t WaitForEvent(std::uint16_t id, std::size_t from = 0,
                             std::chrono::milliseconds timeout = std::chrono::seconds(30));
    std::vector<JobsEvent> EventsWithId(std::uint16_t id) const;

private:
    std::unique_ptr<tasks::MainLoop> ownLoop_ = std::make_unique<tasks::MainLoop>();
    tasks::MainLoop& loop_ = *ownLoop_;
    std::vector<JobsEvent> events_;
    std::unique_ptr<TJobsManager> manager_;
};

}  // namespace mv::test
