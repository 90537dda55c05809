// The CouchDB client against pouchdb-server, side by side with the same requests made by a bare
// libcurl handle (keep-alive, Basic authentication, the same JSON bodies, replies parsed with the
// same JSON library). Compare each Client_* time with its Bare_* time.

#include "couchdb/CouchDBIndy.h"

#include "tests/support/CouchPeer.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using mv::CouchJson;

constexpr const char* kUser = "bench-admin";
constexpr const char* kPassword = "bench-pw";
// ViewKeys divides these two: 1000 / 250 asks for every fourth document.
constexpr int kViewDocuments = 1000;
constexpr int kViewKeys = 250;
constexpr int kBulkDocuments = 1000;

// The offset keeps the number at six digits, so 7 becomes "job-100007" and text order agrees with
// number order for the counts used here.
std::string DocId(int i) { return "job-" + std::to_string(100000 + i); }

// Starts the server on first use and returns the same one to each benchmark. The credentials go
// into the environment before the server starts and before a client is built, as clients here are
// given only the address.
mv::test::CouchPeer& Peer() {
    static auto peer = [] {
        setenv("MORVENA_COUCH_USER", kUser, 1);
        setenv("MORVENA_COUCH_PASSWORD", kPassword, 1);
        return std::make_unique<mv::test::CouchPeer>(
            mv::test::CouchPeerOptions{.adminUser = kUser, .adminPassword = kPassword});
    }();
    return *peer;
}

/// The database "bench" with one document per id and a view keyed by the id.
void PrepareDatabase() {
    // The static initializer runs once per process, so each benchmark in each round can call
    // PrepareDatabase and only the first call does the work.
    static bool prepared = [] {
        mv::TCouchDBIndy client(Peer().Url());
        client.CreateDatabase("bench");
        CouchJson docs = CouchJson::array();
        for (int i = 0; i < kViewDocuments; ++i) docs.push_back({{"_id", DocId(i)}, {"kind", "cyan"}, {"n", i}});
        docs.push_back(
            {{"_id", "_design/bench"}, {"views", {{"by_id", {{"map", "function(doc) { emit(doc._id, doc.n); }"}}}}}});
        client.SaveBulk("bench", docs);
        // One row is enough, because CouchDB brings the whole view index up to date before it
        // answers. The timed view requests then do not pay for that build.
        client.AddQueryParam("limit", "1");
        client.GetView("bench", "bench", "by_id");  // builds the index
        client.CreateDatabase("bulk-client");
        client.CreateDatabase("bulk-bare");
        return true;
    }();
    (void)prepared;
}

// Asks for documents 0, 4, 8 and so on up to 249 * 4 = 996, so each key matches a stored document.
CouchJson ViewKeys() {
    CouchJson keys = CouchJson::array();
    for (int i = 0; i < kViewKeys; ++i) keys.push_back(DocId(i * (kViewDocuments / kViewKeys)));
    return {{"keys", keys}};
}

// The documents carry no _id, so the same batch can be saved again and again without conflicting
// with documents from an earlier iteration.
CouchJson BulkDocuments() {
    CouchJson docs = CouchJson::array();
    for (int i = 0; i < kBulkDocuments; ++i) docs.push_back({{"kind", "magenta"}, {"n", i}, {"values", {1.5, 2.5}}});
    return docs;
}

/// One libcurl handle with keep-alive, as a program without the client would use it.
class BareCurl {
public:
    BareCurl() : handle_(curl_easy_init()) {
        headers_ = curl_slist_append(headers_, "Content-Type: application/json");
        // A header with no value tells libcurl to leave it out. Otherwise larger POST bodies could
        // wait for the server's 100 Continue answer and distort the times.
        headers_ = curl_slist_append(headers_, "Expect:");
    }
    ~BareCurl() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(handle_);
    }
    BareCurl(const BareCurl&) = delete;
    BareCurl& operator=(const BareCurl&) = delete;

    // Sends one request and parses the reply. A method other than "POST" goes out as a GET without
    // the body. A failed transfer throws, and so does a reply that is not JSON.
    CouchJson Request(const char* method, const std::string& url, const std::string& body = {}) {
        reply_.clear();
        // Reset drops the options of the previous request, such as its POST body, but keeps the
        // open connection, so keep-alive still works.
        curl_easy_reset(handle_);
        curl_easy_setopt(handle_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        curl_easy_setopt(handle_, CURLOPT_USERNAME, kUser);
        curl_easy_setopt(handle_, CURLOPT_PASSWORD, kPassword);
        curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(handle_, CURLOPT_WRITEFUNCTION, &BareCurl::Append);
        curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &reply_);
        if (std::string(method) == "POST") {
            // libcurl does not copy POSTFIELDS, so body must stay alive until curl_easy_perform
            // returns. The explicit size spares it from measuring the text.
            curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
            curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, body.data());
        }
        if (curl_easy_perform(handle_) != CURLE_OK) throw std::runtime_error("request failed");
        return CouchJson::parse(reply_);
    }

private:
    // libcurl may call this several times per reply, so the pieces are appended. Returning fewer
    // bytes than were given would make it abort the transfer.
    static size_t Append(char* data, size_t size, size_t count, void* user) {
        static_cast<std::string*>(user)->append(data, size * count);
        return size * count;
    }

    CURL* handle_;
    curl_slist* headers_ = nullptr;
    std::string reply_;
};

void Client_GetDocument(benchmark::State& state) {
    PrepareDatabase();
    mv::TCouchDBIndy client(Peer().Url());
    // The setup above runs outside the timed loop, and the bare benchmark asks for the same
    // document.
    for (auto _ : state) benchmark::DoNotOptimize(client.GetDocument("bench", DocId(7)));
}

void Bare_GetDocument(benchmark::State& state) {
    PrepareDatabase();
    BareCurl curl;
    const std::string url = Peer().Url() + "/bench/" + DocId(7);
    for (auto _ : state) benchmark::DoNotOptimize(curl.Request("GET", url));
}

void Client_PostView250Keys(benchmark::State& state) {
    PrepareDatabase();
    mv::TCouchDBIndy client(Peer().Url());
    const CouchJson keys = ViewKeys();
    for (auto _ : state) benchmark::DoNotOptimize(client.PostView("bench", "bench", "by_id", keys));
}

void Bare_PostView250Keys(benchmark::State& state) {
    PrepareDatabase();
    BareCurl curl;
    const CouchJson keys = ViewKeys();
    const std::string url = Peer().Url() + "/bench/_design/bench/_view/by_id";
    // The keys are serialised inside the loop, because the client benchmark also passes JSON
    // rather than finished text.
    for (auto _ : state) benchmark::DoNotOptimize(curl.Request("POST", url, keys.dump())["rows"]);
}

void Client_SaveBulk1000(benchmark::State& state) {
    PrepareDatabase();
    mv::TCouchDBIndy client(Peer().Url());
    const CouchJson docs = BulkDocuments();
    for (auto _ : state) benchmark::DoNotOptimize(client.SaveBulk("bulk-client", docs));
}

void Bare_SaveBulk1000(benchmark::State& state) {
    PrepareDatabase();
    BareCurl curl;
    const CouchJson docs = BulkDocuments();
    const std::string url = Peer().Url() + "/bulk-bare/_bulk_docs";
    // Wrapping and printing the documents is timed too, as _bulk_docs expects them under "docs"
    // and the client is handed the plain array.
    for (auto _ : state) benchmark::DoNotOptimize(curl.Request("POST", url, CouchJson({{"docs", docs}}).dump()));
}

/// Prints, after the usual table, each Client_* time divided by its Bare_* time: medians over
/// the rounds of real time and of this process's CPU time (the client's own work, which a busy
/// machine disturbs less than the server's answer times).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Rounds share a function name, so their times gather in one list per benchmark. A failed run
    // is left out of both maps, which keeps the two lists the same length.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (!run.error_occurred) {
                real_[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
                cpu_[run.run_name.function_name].push_back(run.GetAdjustedCPUTime());
            }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto& [name, clientTimes] : real_) {
            if (name.rfind("Client_", 0) != 0) continue;
            // "Client_" has 7 characters, so "Client_GetDocument" is paired with
            // "Bare_GetDocument".
            std::string bare = "Bare_" + name.substr(7);
            // Without this test, for example when a filter left out the bare run, operator[] would
            // add an empty list and Median would read past its end.
            if (!real_.contains(bare)) continue;
            std::printf("ratio %-16s real %.3f  cpu %.3f  (client / bare, medians of %zu rounds)\n",
                        name.substr(7).c_str(), Median(clientTimes) / Median(real_[bare]),
                        Median(cpu_[name]) / Median(cpu_[bare]), clientTimes.size());
        }
    }

private:
    // Takes a copy, so sorting leaves the recorded order alone. The list must not be empty; five
    // rounds give index 2, the true middle, and an even count gives the upper of the two middle
    // values.
    static double Median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    std::map<std::string, std::vector<double>> real_;
    std::map<std::string, std::vector<double>> cpu_;
};

/// Bare and client runs alternate, round after round, so that both meet the same server state
/// and the same machine load.
void RegisterRounds(int rounds) {
    for (int round = 1; round <= rounds; ++round) {
        // Benchmarks run in the order they are registered. Real time is used because waiting for
        // the server costs this process hardly any CPU time.
        benchmark::RegisterBenchmark("Bare_GetDocument", Bare_GetDocument)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Client_GetDocument", Client_GetDocument)
            ->Unit(benchmark::kMicrosecond)
            ->MinTime(0.5)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Bare_PostView250Keys", Bare_PostView250Keys)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Client_PostView250Keys", Client_PostView250Keys)
            ->Unit(benchmark::kMillisecond)
            ->MinTime(1.0)
            ->UseRealTime();
        // The iteration count is fixed because each iteration adds 1000 documents. Both bulk
        // databases thus grow by the same 10000 per round.
        benchmark::RegisterBenchmark("Bare_SaveBulk1000", Bare_SaveBulk1000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->UseRealTime();
        benchmark::RegisterBenchmark("Client_SaveBulk1000", Client_SaveBulk1000)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(10)
            ->UseRealTime();
    }
}

}  // namespace

// Written out instead of BENCHMARK_MAIN, because the rounds are registered at run time and the
// ratios need their own reporter. Initialize comes first so that it takes its flags from the
// command line.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterRounds(5);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
