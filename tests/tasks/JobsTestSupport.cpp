/*
 * Builds numbered job documents, writes them to CouchDB over raw HTTP, and turns recorded manager
 * events back into sets of job ids that a test can compare with the database. A job's whole
 * content follows from its number, so a test can name the ids it expects without reading them
 * back. The recorder owns a main loop and the jobs manager bound to it: events are appended to one
 * list while the loop runs, and the waiting methods search that list.
 */
#include "tests/tasks/JobsTestSupport.h"

#include "tasks/DesignDocuments.h"
#include "tasks/JobsMessages.h"

#include <cstdio>
#include <stdexcept>

namespace mv::test {

std::string JobId(int i) {
    char text[32];
    // Zero padding keeps text order equal to number order up to 999999: job 2 gives "job-000002",
    // which sorts before "job-000010".
    std::snprintf(text, sizeof text, "job-%06d", i);
    return text;
}

std::string JobDbName(int i) {
    char text[32];
    std::snprintf(text, sizeof text, "jobdb-%06d", i);
    return text;
}

std::string JobTimestamp(int i) {
    // One job a minute from 2026-01-01T00:00:00; at most 100 days of jobs.
    const int day = 1 + i / 1440;
    const int hour = (i / 60) % 24;
    const int minute = i % 60;
    char text[32];
    // Months of 28 days keep each date valid and the texts in time order: i = 1500 gives
    // 2026-01-02T01:00:00, and i = 40320 falls on day 29, written as 2026-02-01T00:00:00.
    std::snprintf(text, sizeof text, "2026-%02d-%02dT%02d:%02d:00", 1 + (day - 1) / 28, 1 + (day - 1) % 28, hour,
                  minute);
    return text;
}

Json JobIndexDocument(int i) {
    // The varied fields cycle with the number: job 9 belongs to "Customer 2", scores 59 and is red
    // because 9 divides by 3.
    return Json{{"_id", JobId(i)},
                {"db_name", JobDbName(i)},
                {"timestamp", JobTimestamp(i)},
                {"press", "Press 1"},
                {"customer", "Customer " + std::to_string(i % 7)},
                {"current_scoring", 50 + i % 50},
                {"current_scoring_color", i % 3 == 0 ? "red" : "green"},
                {"targetset", "ISO 12647-2"},
                {"sheets", Json::array({Json{{"number", 1}, {"side", "Front"}}})},
                {"sheets_counted_total", i}};
}

namespace {

void Expect2xx(const CouchReply& reply, const std::string& what) {
    if (reply.status < 200 || reply.status >= 300) {
        throw std::runtime_error(what + ": HTTP " + std::to_string(reply.status) + " " + reply.body);
    }
}

}  // namespace

void CreateJobIndex(const CouchPeer& peer, const std::string& db) {
    Expect2xx(peer.Send("PUT", "/" + db), "create " + db);
    const Json design{
        {"_id", "_design/jobs"},
        {"language", "javascript"},
        {"views", {{"timestamp", {{"map", "function (doc) { if (doc.timestamp) { emit(doc.timestamp, null); } }"}}}}}};
    Expect2xx(peer.Send("PUT", "/" + db + "/_design/jobs", design.dump()), "design jobs");
}

void BulkSave(const CouchPeer& peer, const std::string& db, const std::vector<Json>& docs) {
    constexpr std::size_t kBatch = 2000;
    // 4500 documents go out as 2000, 2000 and 500; an empty list sends no request.
    for (std::size_t start = 0; start < docs.size(); start += kBatch) {
        Json body{{"docs", Json::array()}};
        for (std::size_t i = start; i < std::min(docs.size(), start + kBatch); ++i) {
            body["docs"].push_back(docs[i]);
        }
        Expect2xx(peer.Send("POST", "/" + db + "/_bulk_docs", body.dump()), "bulk save");
    }
}

void FillJobIndex(const CouchPeer& peer, const std::string& db, int count) {
    CreateJobIndex(peer, db);
    std::vector<Json> docs;
    // A count of zero leaves an index with its design document and no jobs.
    for (int i = 1; i <= count; ++i) {
        docs.push_back(JobIndexDocument(i));
    }
    BulkSave(peer, db, docs);
}

Json GetJson(const CouchPeer& peer, const std::string& path) {
    const auto reply = peer.Send("GET", path);
    Expect2xx(reply, "GET " + path);
    return Json::parse(reply.body);
}

Json PutJson(const CouchPeer& peer, const std::string& path, const Json& body) {
    const auto reply = peer.Send("PUT", path, body.dump());
    Expect2xx(reply, "PUT " + path);
    return Json::parse(reply.body);
}

Json LaterReportDesign() {
    Json design = ReadDesignDocument(kDesignReport);
    design["version"] = "1000000";
    return design;
}

std::set<std::string> ListedJobIds(const std::vector<JobsEvent>& events) {
    std::set<std::string> listed;
    for (const auto& event : events) {
        // Events must be replayed in their order: a fresh host-up wipes what earlier ones listed,
        // and one without "resumed" counts as fresh.
        if (event.id == JOBS_MSG_HOST_UP && !event.Value().value("resumed", false)) listed.clear();
        if (event.id == JOBS_MSG_JOBS) {
            for (const auto& row : event.Value()) listed.insert(row.at("_id").get<std::string>());
        }
        if (event.id == JOBS_MSG_DELETED) {
            // The parsed value is kept under a name because at() returns a reference into it,
            // which must stay valid while the loop runs.
            const Json deletion = event.Value();
            for (const auto& id : deletion.at("ids")) listed.erase(id.get<std::string>());
        }
    }
    return listed;
}

std::set<std::string> DeletedJobIds(const std::vector<JobsEvent>& events, int index) {
    std::set<std::string> deleted;
    for (const auto& event : events) {
        if (event.id != JOBS_MSG_DELETED) continue;
        const Json deletion = event.Value();
        if (deletion.at("index") != index) continue;
        for (const auto& id : deletion.at("ids")) deleted.insert(id.get<std::string>());
    }
    return deleted;
}

std::set<std::string> JobIdsOf(const CouchPeer& peer, const std::string& db) {
    std::set<std::string> ids;
    const Json all = GetJson(peer, "/" + db + "/_all_docs");
    for (const auto& row : all.at("rows")) {
        const std::string id = row.at("id").get<std::string>();
        if (!id.starts_with("_design/")) ids.insert(id);
    }
    return ids;
}

JobsRecorder::JobsRecorder(const std::vector<std::string>& hostIps, bool loadOnHostUp, TJobsRetry retry,
                           TJobsTimeouts timeouts) {
    std::vector<TReportHost> hosts;
    for (const auto& ip : hostIps) {
        hosts.push_back({"Press " + ip, ip});
    }
    // The handler reaches the manager through manager_, which is set once make_unique has
    // returned. It therefore relies on events being delivered later, when the loop runs.
    manager_ = std::make_unique<TJobsManager>(
        loop_, hosts,
        [this, loadOnHostUp](tasks::TaskControl&, const tasks::TaskMessage& message) {
            events_.push_back({message.Id(), message.AsText()});
            if (loadOnHostUp && message.Id() == JOBS_MSG_HOST_UP) {
                const Json up = Json::parse(message.AsText());
                if (!up.value("resumed", false)) manager_->GetAllJobs(up.at("index").get<int>());
            }
        },
        retry, timeouts);
}

JobsRecorder::~JobsRecorder() { Shutdown(); }

void JobsRecorder::Shutdown() {
    // The manager goes first because it was built on the loop. Afterwards loop_ refers to nothing,
    // so the loop and manager must not be used again, while the recorded events stay readable. A
    // second call, such as the destructor's, finds both pointers empty.
    manager_.reset();
    ownLoop_.reset();
}

bool JobsRecorder::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    return loop_.RunUntil(done, timeout);
}

std::size_t JobsRecorder::WaitForEvent(std::uint16_t id, std::size_t from, std::chrono::milliseconds timeout) {
    std::size_t found = SIZE_MAX;
    // An event already recorded at position `from` counts, so the wait can end at once. To wait
    // for the next event of the same id, pass the last answer plus one.
    auto seen = [&] {
        for (std::size_t i = from; i < events_.size(); ++i) {
            if (events_[i].id == id) {
                found = i;
                return true;
            }
        }
        return false;
    };
    if (!RunUntil(seen, timeout)) {
        throw std::runtime_error("no event " + std::to_string(id) + " within the time-out");
    }
    return found;
}

std::vector<JobsEvent> JobsRecorder::EventsWithId(std::uint16_t id) const {
    std::vector<JobsEvent> matching;
    for (const auto& event : events_) {
        if (event.id == id) {
            matching.push_back(event);
        }
    }
    return matching;
}

}  // namespace mv::test
