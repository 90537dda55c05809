// Round trips over the page bridge and one-page PDF prints, in a headless browser: prints in
// the main browser's view and in a hidden view (the browser that prints the reports).
#include <benchmark/benchmark.h>

#include <memory>

#include "app/webview/WebViewWrapper.h"
#include "tests/webview/BrowserTestSupport.h"
#include "tests/webview/TempFolder.h"

namespace {

using namespace mv::webview;
using namespace mv::webview::testing;

// One loaded test page, in the main browser or in a hidden view, for every benchmark of the run.
struct Stage {
    explicit Stage(bool hidden) {
        WebViewLoaderOptions options;
        options.userDataFolder = profile.Path() / "MVReport";
        loader = std::make_unique<WebViewLoader>(io, options);
        view = std::make_unique<TWebViewWrapper>(io, *loader, callback, TestPageAddress(), "");
        view->SetHasParentToFree(true);
        if (hidden) view->MakeInvisible();
        view->Initialize(false);
        ready = RunUntil(
            io, [&] { return callback.initialLoads > 0; }, std::chrono::seconds(60));
    }
    ~Stage() {
        view.reset();
        loader.reset();
    }

    asio::io_context io;
    TempFolder profile{"mv-webview-bench"};
    RecordingCallback callback;
    std::unique_ptr<WebViewLoader> loader;
    std::unique_ptr<TWebViewWrapper> view;
    bool ready = false;
};

Stage& TheStage() {
    static Stage stage(false);
    return stage;
}

Stage& TheHiddenStage() {
    static Stage stage(true);
    return stage;
}

// The host posts an event with the payload; the page posts it back to a published operation.
void BM_BridgeRoundTrip(benchmark::State& state) {
    Stage& stage = TheStage();
    if (!stage.ready) return state.SkipWithError("the test page did not load");
    const std::string payload(static_cast<std::size_t>(state.range(0)), 'x');
    for (auto _ : state) {
        const int before = stage.callback.pongs;
        stage.view->Broadcast("ping", payload);
        if (!RunUntil(stage.io, [&] { return stage.callback.pongs > before; })) return state.SkipWithError("no answer");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0) * 2);
}
BENCHMARK(BM_BridgeRoundTrip)->Arg(16)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: 0 prints in the main browser's view, 1 in a hidden view.
void BM_PrintPdfOnePage(benchmark::State& state) {
    Stage& stage = state.range(0) == 1 ? TheHiddenStage() : TheStage();
    if (!stage.ready) return state.SkipWithError("the test page did not load");
    TempFolder out{"mv-webview-bench-pdf"};
    const std::string file = (out.Path() / "page_1.pdf").string();
    for (auto _ : state) {
        const int before = stage.callback.printsComplete;
        stage.view->PrintPDF(file, TPageParams{8.27, 11.69, 0.3937});
        if (!RunUntil(stage.io, [&] { return stage.callback.printsComplete > before; }))
            return state.SkipWithError("no print");
    }
}
BENCHMARK(BM_PrintPdfOnePage)->ArgName("hidden")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
