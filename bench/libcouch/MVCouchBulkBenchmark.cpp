// AddOrReplaceDocuments of 10,000 new documents read from JSON files, side by side with one
// bare "_bulk_docs" request of the same documents made by a plain libcurl handle (body already
// built). Both write into a fresh database of pouchdb-server; compare Library with Bare.

#include "MVCouch.h"

#include "tests/support/CouchPeer.h"
#include "tests/support/TestFiles.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kUser = "bench-admin";
constexpr const char* kPassword = "bench-pw";
// CheckCount expects the product of these two, 100 * 100 = 10,000 documents, in each database.
constexpr int kFiles = 100;
constexpr int kDocumentsPerFile = 100;

// The server starts on the first call and is kept until the program ends. Both benchmarks come
// here through FreshDatabase before their first write, so the environment is set by the time
// AddOrReplaceDocuments runs.
mv::test::CouchPeer& Peer() {
    static auto peer = [] {
        setenv("MORVENA_SETTINGS", "/nonexistent/morvena-settings.ini", 1);
        setenv("MORVENA_COUCH_USER", kUser, 1);
        setenv("MORVENA_COUCH_PASSWORD", kPassword, 1);
        auto started = std::make_unique<mv::test::CouchPeer>(
            mv::test::CouchPeerOptions{.adminUser = kUser, .adminPassword = kPassword});
        // Set last because the address is known only once the server has started.
        setenv("MORVENA_COUCH_LOCAL_URL", started->Url().c_str(), 1);
        return started;
    }();
    return *peer;
}

// File and index together make the id unique, which the count check depends on. Document(3, 25)
// gets the id "job-3-25", sheet 25 % 12 = 1 and L 52.5 + 25 % 7 = 56.5.
Json Document(int file, int index) {
    return {{"_id", "job-" + std::to_string(file) + "-" + std::to_string(index)},
            {"type", "measurement"},
            {"sheet", index % 12},
            {"lab", {{"L", 52.5 + index % 7}, {"a", -33.1}, {"b", -48.9}}},
            {"densities", {1.42, 1.38, 1.51, 1.6}},
            {"note", "press 2, side A"}};
}

/// The JSON files (arrays of documents) in a temporary folder, and all documents in one array.
struct TDocumentFiles {
    mv::test::TempDir folder{"mvcouch-bench"};
    std::vector<std::string> names;
    Json all = Json::array();

    TDocumentFiles() {
        for (int file = 0; file < kFiles; ++file) {
            Json docs = Json::array();
            for (int index = 0; index < kDocumentsPerFile; ++index) docs.push_back(Document(file, index));
            names.push_back("docs-" + std::to_string(file) + ".json");
            // The file must be written before the next line moves the documents out of docs and
            // leaves it with empty values.
            mv::test::WriteFile(folder.Path() / names.back(), docs.dump(2));
            for (auto& doc : docs) all.push_back(std::move(doc));
        }
    }
};

// Built on the first call. Both benchmarks call it ahead of their timing loop, so making the files
// is never timed.
TDocumentFiles& Files() {
    static TDocumentFiles files;
    return files;
}

// Widens byte by byte, which is right for ASCII only: a multi-byte UTF-8 character would become
// several wrong units.
std::u16string Utf16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string FreshDatabase(benchmark::State& state, const char* prefix) {
    // One counter serves both prefixes and never restarts, so names do not repeat within a run of
    // the program: bare-5 can be followed by library-6.
    static int counter = 0;
    std::string name = std::string(prefix) + "-" + std::to_string(++counter);
    // CouchDB answers 201 only when it has created the database; a name already taken gives
    // another status.
    if (Peer().Send("PUT", "/" + name).status != 201) state.SkipWithError("database not created");
    return name;
}

void CheckCount(benchmark::State& state, const std::string& db) {
    auto info = Json::parse(Peer().Send("GET", "/" + db).body);
    // A reply without doc_count reads as 0 and so fails the check too. The database is deleted
    // either way, so the server does not fill up from pass to pass.
    if (info.value("doc_count", 0) != kFiles * kDocumentsPerFile) state.SkipWithError("not every document written");
    Peer().Send("DELETE", "/" + db);
}

/// The reply is read and dropped, as the library drops the bulk answer.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

void BM_Library_AddOrReplaceDocuments(benchmark::State& state) {
    auto& files = Files();
    std::vector<std::u16string> names;
    for (const auto& name : files.names) names.push_back(Utf16(name));
    const char16_t** list = MVCouch_NewTextList(static_cast<int32_t>(names.size()));
    // The list holds bare pointers into names, so names must stay unchanged and alive until the
    // list is freed after the loop.
    for (size_t i = 0; i < names.size(); ++i) list[i] = names[i].c_str();
    std::u16string folder = Utf16(files.folder.Path().string());
    for (auto _ : state) {
        state.PauseTiming();
        std::u16string db = Utf16(FreshDatabase(state, "library"));
        char16_t* result = nullptr;
        state.ResumeTiming();
        AddOrReplaceDocuments(&result, list, db.c_str(), folder.c_str(), 0, 0);
        state.PauseTiming();
        // The null test comes first because building a string from a null pointer is undefined.
        if (!result || std::u16string(result) != u"ok") state.SkipWithError("import failed");
        std::free(result);
        CheckCount(state, std::string(db.begin(), db.end()));
        state.ResumeTiming();
    }
    MVCouch_FreeTextList(list);
}

void BM_Bare_BulkDocs(benchmark::State& state) {
    // A pair that starts with a string makes the JSON library build an object, {"docs": [...]},
    // not an array. The text is built once, before any timing.
    const std::string body = Json{{"docs", Files().all}}.dump();
    // One handle serves all passes, so libcurl can keep its connection open between them.
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
    // An empty Expect header stops libcurl from sending "Expect: 100-continue" with a large body
    // and waiting for the server's go-ahead.
    headers = curl_slist_append(headers, "Expect:");
    for (auto _ : state) {
        state.PauseTiming();
        std::string db = FreshDatabase(state, "bare");
        std::string url = Peer().Url() + "/" + db + "/_bulk_docs";
        state.ResumeTiming();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_USERNAME, kUser);
        curl_easy_setopt(curl, CURLOPT_PASSWORD, kPassword);
        // libcurl keeps only this pointer and does not copy the body, so body must outlive every
        // request. The size option wants a curl_off_t, hence the cast.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        // CURLE_OK means only that the transfer worked, whatever the HTTP status. Documents the
        // server refused show up in CheckCount.
        if (curl_easy_perform(curl) != CURLE_OK) state.SkipWithError("bulk request failed");
        state.PauseTiming();
        CheckCount(state, db);
        state.ResumeTiming();
    }
    // The handle refers to this list without owning it, so it is freed only after the last
    // request.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
}

// Each benchmark is registered twice, in turn, so a drift of the machine or server shows as a gap
// between two runs of the same name. Five fixed passes write 5 * 10,000 documents per run.
BENCHMARK(BM_Bare_BulkDocs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Library_AddOrReplaceDocuments)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Bare_BulkDocs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Library_AddOrReplaceDocuments)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
