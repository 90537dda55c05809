// The whole job list of a press host against pouchdb-server, beside the bare view requests of
// the same pages in the same run: wall time and the peak heap each adds.
//
//   build/bench/tasks/tasks_joblist_bench --benchmark_enable_random_interleaving=true
// (interleaving puts both kinds under the same load of the machine)

#include "couchdb/ICouchDB.h"
#include "tasks/DesignDocuments.h"
#include "tasks/JobListTracker.h"
#include "tasks/TaskMessage.h"
#include "tests/tasks/JobsTestSupport.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <new>
#include <memory>
#include <optional>
#include <string>

// Heap bytes in use and their peak, counted through the global allocation functions.
std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};

void* operator new(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (!block) {
        throw std::bad_alloc();
    }
    const long long live = gLiveBytes += static_cast<long long>(malloc_usable_size(block));
    long long peak = gPeakBytes.load();
    while (live > peak && !gPeakBytes.compare_exchange_weak(peak, live)) {}
    return block;
}

void operator delete(void* block) noexcept {
    if (block) {
        gLiveBytes -= static_cast<long long>(malloc_usable_size(block));
        std::free(block);
    }
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

using mv::CouchJson;

/// Starts a new peak measurement; answers the bytes in use now.
long long ResetPeakMemory() {
    const long long live = gLiveBytes.load();
    gPeakBytes = live;
    return live;
}
using mv::test::CouchPeer;

constexpr const char* kJobsDb = "morvena-jobs";

/// One server per job count, filled once, with both views built before timing.
const CouchPeer& ServerWithJobs(int jobs) {
    static std::map<int, std::unique_ptr<CouchPeer>> servers;
    auto& server = servers[jobs];
    if (!server) {
        server = std::make_unique<CouchPeer>(CouchPeer::AtPort5984());
        mv::test::FillJobIndex(*server, kJobsDb, jobs);
        auto couch = mv::CreateCouchDBIndy(server->Url() + "/");
        mv::InstallReportDesign(*couch, kJobsDb);
        couch->AddQueryParam("limit", "1");
        couch->GetView(kJobsDb, "jobs", "timestamp");
        couch->PostView(kJobsDb, "report", "joblist", CouchJson{{"keys", CouchJson::array({"warm-up"})}});
    }
    return *server;
}

/// The page requests alone: the view "timestamp" with limit 251 from the continuation row,
/// then "joblist" for the first 250 ids.
std::size_t BareRequests(mv::ICouchDB& couch) {
    std::size_t rowsRead = 0;
    std::optional<std::pair<CouchJson, std::string>> from;
    do {
        couch.AddQueryParam("descending", "true");
        if (from) {
            couch.AddQueryParam("startkey", from->first.dump());
            couch.AddQueryParam("startkey_docid", from->second);
        }
        couch.AddQueryParam("limit", "251");
        const CouchJson rows = couch.GetView(kJobsDb, "jobs", "timestamp");
        CouchJson body{{"keys", CouchJson::array()}};
        for (std::size_t r = 0; r < std::min<std::size_t>(rows.size(), 250); ++r) {
            body["keys"].push_back(rows[r]["id"]);
        }
        rowsRead += couch.PostView(kJobsDb, "report", "joblist", body).size();
        from.reset();
        if (rows.size() > 250) {
            from.emplace(rows[250]["key"], rows[250]["id"].get<std::string>());
        }
    } while (from);
    return rowsRead;
}

void ReportMemory(benchmark::State& state, long long baselineBytes) {
    state.counters["peak_heap_added_MiB"] = static_cast<double>(gPeakBytes.load() - baselineBytes) / (1024.0 * 1024.0);
}

void BM_BareViewRequests(benchmark::State& state) {
    const auto& server = ServerWithJobs(static_cast<int>(state.range(0)));
    auto couch = mv::CreateCouchDBIndy(server.Url() + "/");
    const long long baseline = ResetPeakMemory();
    for (auto _ : state) {
        benchmark::DoNotOptimize(BareRequests(*couch));
    }
    ReportMemory(state, baseline);
}

/// The worker's whole-list load: the same requests, the rows completed and cached, every page
/// and count turned into the message text that crosses to the main thread.
void BM_WholeListLoad(benchmark::State& state) {
    const int jobs = static_cast<int>(state.range(0));
    const auto& server = ServerWithJobs(jobs);
    auto couch = mv::CreateCouchDBIndy(server.Url() + "/");
    // Each message is made as the channel makes it and dropped as the owner's handler would.
    mv::JobListTracker tracker(server.Host(), 0, [](std::uint16_t id, const CouchJson& value) {
        auto message = mv::tasks::TaskMessage::Json(id, value);
        benchmark::DoNotOptimize(message.AsText().data());
    });
    tracker.CountJobs(*couch, kJobsDb);
    const long long baseline = ResetPeakMemory();
    for (auto _ : state) {
        tracker.LoadAll(*couch, kJobsDb);
        if (static_cast<int>(tracker.Cache().Size()) != jobs) {
            state.SkipWithError("not every job was loaded");
        }
    }
    ReportMemory(state, baseline);
}

}  // namespace

BENCHMARK(BM_BareViewRequests)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_WholeListLoad)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

BENCHMARK_MAIN();
