// The job record built from a snapshot of many measurements, and how fast the fixture fills
// a workstation through bulk requests.

#include "tasks/JobDataBuilder.h"
#include "tests/support/CouchPeer.h"
#include "tools/fixture/Fixture.h"

#include <benchmark/benchmark.h>

#include <numeric>

namespace fx = mv::fixture;

namespace {

/// Job 1 of the fixture with one sheet side holding `measurements` measurements.
fx::FixtureJob JobWithMeasurements(const fx::FixtureOptions& options, int measurements) {
    // The plan supplies the other job fields. Resizing to one side makes sides[0] valid whatever
    // was planned, the measurements are numbered from 1, and numberOfScans is set to the same
    // count.
    fx::FixtureJob job = fx::PlanJob(options, 1);
    job.sides.resize(1);
    job.sides[0].measurements.resize(static_cast<std::size_t>(measurements));
    std::iota(job.sides[0].measurements.begin(), job.sides[0].measurements.end(), 1);
    job.numberOfScans = measurements;
    return job;
}

void BM_JobRecordFromSnapshot(benchmark::State& state) {
    const fx::FixtureOptions options;
    const fx::FixtureJob job = JobWithMeasurements(options, static_cast<int>(state.range(0)));
    const mv::CouchJson index = fx::BuildJobIndexDocument(options, job);
    const mv::CouchJson snapshot = fx::BuildSheetSnapshot(options, job, job.sides[0]);
    std::size_t bytes = 0;
    // The documents are built before the loop, so only filling a fresh record and printing it is
    // timed. The throughput counts the bytes of JSON printed.
    for (auto _ : state) {
        mv::TJobData data;
        data.index = index;
        mv::jobdata::ApplyIndex(data, index, "1Front");
        mv::jobdata::ApplySnapshot(data, snapshot);
        const std::string text = data.ToJson().dump();
        bytes += text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_JobRecordFromSnapshot)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_FillWorkstation(benchmark::State& state) {
    mv::test::CouchPeer peer;
    fx::FixtureOptions options;
    options.jobs = static_cast<int>(state.range(0));
    options.detailedJobs = 10;
    for (auto _ : state) {
        // Emptying the server is not timed, and it makes each fill start without databases from an
        // earlier run.
        state.PauseTiming();
        peer.DeleteAllDatabases();
        state.ResumeTiming();
        benchmark::DoNotOptimize(fx::FillWorkstation(peer.Url(), options).documentsWritten);
    }
    // Items are jobs, so the reported rate is jobs per second and can be compared between the two
    // sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// One iteration per size, as a single fill already writes a whole workstation.
BENCHMARK(BM_FillWorkstation)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
