// Seconds per page and for the join of a report printed page by page (as the PDF producer
// does), beside Chromium printing the same pages in one print.

#include "app/pdf/MergePages.h"
#include "app/webview/HostCallback.h"
#include "app/webview/WebViewLoader.h"
#include "app/webview/WebViewWrapper.h"

#include <benchmark/benchmark.h>

#include <asio/io_context.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchCallback final : public mv::webview::IHostCallback {
public:
    BenchCallback() {
        operations_.Publish("InitialLoad", [this] { ++loads; });
        operations_.Publish("Shown", [this] { ++shown; });
        operations_.Publish("PrintComplete", [this] { ++printed; });
    }
    const mv::webview::HostOperations& PublishedOperations() const override { return operations_; }
    int loads = 0, shown = 0, printed = 0;

private:
    mv::webview::HostOperations operations_;
};

bool RunUntil(asio::io_context& io, const std::function<bool()>& done) {
    const auto deadline = Clock::now() + std::chrono::seconds(120);
    while (!done()) {
        if (Clock::now() > deadline) return false;
        io.restart();
        io.run_one_for(std::chrono::milliseconds(10));
    }
    return true;
}

struct Browser {
    asio::io_context io;
    fs::path folder;
    std::unique_ptr<mv::webview::WebViewLoader> loader;

    Browser() {
        std::string pattern = (fs::temp_directory_path() / "mv-pdf-bench-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        mv::webview::WebViewLoaderOptions options;
        options.userDataFolder = folder / "profile";
        loader = std::make_unique<mv::webview::WebViewLoader>(io, options);
    }
    ~Browser() {
        loader.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

Browser& SharedBrowser() {
    static Browser browser;
    return browser;
}

std::string PageAddress(int pages, bool all) {
    const char* source = std::getenv("MV_SOURCE_DIR");
    const std::string root = source ? source : MV_BENCH_SOURCE_DIR;
    return "file://" + root + "/bench/pdf/pages/bench_report.html?pages=" + std::to_string(pages) + (all ? "#all" : "");
}

// Opens the benchmark report of `pages` pages in a hidden view and waits for it.
std::unique_ptr<mv::webview::TWebViewWrapper> OpenReport(Browser& browser, BenchCallback& callback, int pages,
                                                         bool all) {
    auto view = std::make_unique<mv::webview::TWebViewWrapper>(browser.io, *browser.loader, callback,
                                                               PageAddress(pages, all), "");
    view->SetHasParentToFree(true);
    view->MakeInvisible();
    view->Initialize(false);
    if (!RunUntil(browser.io, [&] { return callback.loads > 0; })) return nullptr;
    return view;
}

const mv::webview::TPageParams kA4{8.27, 11.69, 10 / 25.4};

// Page by page, then the join: the counters give seconds per page and for the join.
void BM_PageByPageAndJoin(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    Browser& browser = SharedBrowser();
    double printSeconds = 0, joinSeconds = 0;
    for (auto _ : state) {
        BenchCallback callback;
        auto view = OpenReport(browser, callback, pages, false);
        if (!view) return state.SkipWithError("the report page did not load");
        const auto start = Clock::now();
        for (int n = 1; n <= pages; ++n) {
            view->Broadcast("show", std::to_string(n));
            RunUntil(browser.io, [&] { return callback.shown >= n; });
            view->PrintPDF(mv::pdf::PageFile(browser.folder, n).string(), kA4);
            RunUntil(browser.io, [&] { return callback.printed >= n; });
        }
        const auto printed = Clock::now();
        mv::pdf::MergePages(browser.folder, pages);
        const auto joined = Clock::now();
        printSeconds += std::chrono::duration<double>(printed - start).count();
        joinSeconds += std::chrono::duration<double>(joined - printed).count();
        fs::remove(browser.folder / "merged.pdf");
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["s_per_page"] = printSeconds / runs / pages;
    state.counters["s_join"] = joinSeconds / runs;
    state.counters["s_total"] = (printSeconds + joinSeconds) / runs;
}

// The same pages printed by Chromium in one print.
void BM_OnePrintOfAllPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    Browser& browser = SharedBrowser();
    double seconds = 0;
    for (auto _ : state) {
        BenchCallback callback;
        auto view = OpenReport(browser, callback, pages, true);
        if (!view) return state.SkipWithError("the report page did not load");
        const auto start = Clock::now();
        view->PrintPDF((browser.folder / "all.pdf").string(), kA4);
        RunUntil(browser.io, [&] { return callback.printed >= 1; });
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["s_per_page"] = seconds / runs / pages;
    state.counters["s_total"] = seconds / runs;
}

BENCHMARK(BM_PageByPageAndJoin)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OnePrintOfAllPages)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
