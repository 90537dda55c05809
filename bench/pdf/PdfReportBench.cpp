// A job report through the PDF producer, from PrintPDF to the joined merged.pdf, beside
// Chromium printing the same laid-out pages in one print, in the same run; and the join alone.
//
// The report's job comes from a loopback CouchDB peer; its measurement table makes it long.
// The one print shows the printing page's own layout of that report, every page at once
// (bench/pdf/pages/printout_all.html), fed with the very commits the producer sent.

#include "app/pdf/MergePages.h"
#include "app/pdf/PDFManager.h"
#include "app/webview/HostCallback.h"
#include "app/webview/WebViewLoader.h"
#include "app/webview/WebViewWrapper.h"
#include "tasks/MainLoop.h"
#include "tests/pdf/PdfFiles.h"
#include "tests/support/CouchPeer.h"
#include "tests/support/TestFiles.h"
#include "tools/fixture/Fixture.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;
using mv::pdf::TPDFStatus;

constexpr std::chrono::seconds kDeadline{600};

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string SourceDir() {
    const char* source = std::getenv("MV_SOURCE_DIR");
    return source ? source : MV_BENCH_SOURCE_DIR;
}

// A press workstation whose newest job has about `measurements` measurements on one sheet side.
struct Workstation {
    mv::test::CouchPeer couch = mv::test::CouchPeer::AtPort5984();
    std::string job;

    explicit Workstation(int measurements) {
        mv::fixture::FixtureOptions options;
        // The newest job i has one sheet side (i even) holding 1 + i measurements.
        options.jobs = measurements - 1 + (measurements - 1) % 2;
        options.detailedJobs = 1;
        options.maxSheets = 1;
        options.maxMeasurementsPerSide = 1 << 20;
        job = mv::fixture::FillWorkstation(couch.Url(), options).jobs.back().id;
    }
};

// Shared by the runs, and ended before the program's statics (the test support's end needs them).
std::unique_ptr<Workstation> sharedWorkstation;
int sharedMeasurements = 0;

Workstation& WorkstationWith(int measurements) {
    if (!sharedWorkstation || sharedMeasurements != measurements) {
        sharedWorkstation.reset();  // one peer on port 5984 at a time
        sharedWorkstation = std::make_unique<Workstation>(measurements);
        sharedMeasurements = measurements;
    }
    return *sharedWorkstation;
}

Json Template(const fs::path& logo) {
    Json sections = Json::object();
    for (const char* key :
         {"job_details", "printing_conditions", "measurement_numbers", "summary", "dotgain", "signature", "lab_graphs",
          "tvi_graphs", "g7_graphs", "ctp_graphs", "sheet_counter", "deltae_trend", "density_trend", "g7"})
        sections[key] = true;
    return {{"name", "Benchmark"},
            {"company_name", "Harbour Print Ltd"},
            {"company_logo", logo.string()},
            {"print_report", sections},
            {"sheet_report", sections},
            {"paper", "A4"},
            {"margin", 10}};
}

// Drives the printing page's layout shown whole, with the set-up and job the producer
// committed to its own printing view, and prints it once.
class OnePrint final : public mv::webview::IHostCallback {
public:
    OnePrint(mv::tasks::MainLoop& loop, mv::webview::WebViewLoader& loader, const mv::pdf::TPDFManager& producer,
             fs::path target)
        : producer_(producer), commits_(producer.PrintingChrome()->GetCommitsBuffer()), target_(std::move(target)) {
        operations_.Publish("BrowserCreated", [this] {
            view_->RegisterHostNameMapping(mv::pdf::TPDFManager::kResourcesHost, producer_.PrintoutFolder().string());
        });
        operations_.Publish("InitialLoad", [this] {
            Replay({"setLanguage", "PDFSetTemplate", "PDFSetWindowHeight", "PDFSetWindowWidth", "PDFSetMargin"});
        });
        operations_.Publish("EngineIsReady", [this] {
            Replay({"LoadCurrentJob", "PDFSetIndexDoc", "PDFSetReport"});
            view_->Broadcast("PDF_Start", std::string());
        });
        operations_.Publish("PrintIsReady", [this](const std::string&) { view_->Broadcast("ShowAllPages"); });
        operations_.Publish("AllPagesShown", [this] {
            start_ = Clock::now();
            view_->PrintPDF(target_.string(), producer_.PageParams());
        });
        operations_.Publish("PrintComplete", [this] { seconds = SecondsSince(start_); });
        const std::string address = "file://" + SourceDir() + "/bench/pdf/pages/printout_all.html#/mvreport-printout/0";
        view_ = std::make_unique<mv::webview::TWebViewWrapper>(loop.Context(), loader, *this, address, "");
        view_->SetHasParentToFree(true);
        view_->MakeInvisible();
        view_->Initialize(false);
    }

    const mv::webview::HostOperations& PublishedOperations() const override { return operations_; }
    double seconds = -1;  // of the print alone, once it is written

private:
    void Replay(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const Json& value = commits_.at(name);
            if (value.is_string()) view_->CommitState(name, value.get<std::string>());
            else view_->CommitState(name, value);
        }
    }

    const mv::pdf::TPDFManager& producer_;
    const Json commits_;
    fs::path target_;
    mv::webview::HostOperations operations_;
    std::unique_ptr<mv::webview::TWebViewWrapper> view_;
    Clock::time_point start_;
};

// The program's PDF producer with a browser of its own, as the program makes it.
struct Printer {
    mv::tasks::MainLoop loop;
    mv::test::TempDir folder{"mv-pdf-bench"};
    std::unique_ptr<mv::webview::WebViewLoader> loader;
    std::unique_ptr<mv::pdf::TPDFManager> producer;
    std::string joined, failure;
    bool warmedUp = false;

    Printer() {
        mv::webview::WebViewLoaderOptions options;
        options.userDataFolder = folder.Path() / "profile";
        loader = std::make_unique<mv::webview::WebViewLoader>(loop.Context(), options);
        const std::string address = "file://" + SourceDir() + "/ui/report/printout/printout.html#/mvreport-printout";
        producer = std::make_unique<mv::pdf::TPDFManager>(
            loop, *loader,
            [this](TPDFStatus status, const std::string& text) {
                if (status == TPDFStatus::pdfDone) joined = text;
                if (status == TPDFStatus::pdfError) failure = text;
            },
            address, folder.Path() / "printout");
        producer->SetMessageSink([this](const std::string& text) { failure = text; });
        producer->SetLanguage(Json::object());
        producer->InitializeWebViewComponent(true);
        if (!loop.RunUntil([&] { return producer->PrintingChrome()->IsBrowserCreated(); }, kDeadline))
            failure = "the printing view was not created";
        else producer->PrintingChrome()->SetUseCommitsBuffer(true);
        mv::test::WriteFile(folder.Path() / "logo.png", mv::pdf::testing::SmallPng());
    }

    // Seconds from PrintPDF to the joined report; negative when it failed.
    double Report(const Workstation& workstation) {
        joined.clear();
        const Json request = {{"job", workstation.job},
                              {"sheetAndSide", ""},
                              {"templateObject", Template(folder.Path() / "logo.png")},
                              {"email", ""}};
        const auto start = Clock::now();
        producer->PrintPDF(request, workstation.couch.Host());
        loop.RunUntil([&] { return !joined.empty() || !failure.empty(); }, kDeadline);
        return joined.empty() ? -1 : SecondsSince(start);
    }

    // Seconds of one print of the report's pages laid out as the report had them.
    double PrintAtOnce(const fs::path& target) {
        OnePrint print(loop, *loader, *producer, target);
        loop.RunUntil([&] { return print.seconds >= 0 || !failure.empty(); }, kDeadline);
        return print.seconds;
    }
};

std::unique_ptr<Printer> sharedPrinter;

Printer& SharedPrinter() {
    if (!sharedPrinter) sharedPrinter = std::make_unique<Printer>();
    return *sharedPrinter;
}

// Argument: the job's measurements; 340 and 2100 give reports of 11 and 50 A4 pages.
void BM_ReportAgainstOnePrint(benchmark::State& state) {
    Workstation& workstation = WorkstationWith(static_cast<int>(state.range(0)));
    Printer& printer = SharedPrinter();
    // The first report of a fresh printing view also loads and compiles its page's scripts, as
    // the first print would: one report warms the view up, untimed, before either is measured.
    if (!printer.warmedUp && printer.Report(workstation) < 0)
        return state.SkipWithError(("the report failed: " + printer.failure).c_str());
    printer.warmedUp = true;
    double reportSeconds = 0, printSeconds = 0;
    int pages = 0, onePrintPages = 0;
    for (auto _ : state) {
        const double report = printer.Report(workstation);
        if (report < 0) return state.SkipWithError(("the report failed: " + printer.failure).c_str());
        pages = mv::pdf::testing::PdfPageCount(printer.joined);
        const fs::path all = printer.folder.Path() / "all.pdf";
        const double print = printer.PrintAtOnce(all);
        if (print < 0) return state.SkipWithError(("the one print failed: " + printer.failure).c_str());
        onePrintPages = mv::pdf::testing::PdfPageCount(all);
        reportSeconds += report;
        printSeconds += print;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.counters["pages_one_print"] = onePrintPages;
    state.counters["s_report"] = reportSeconds / runs;
    state.counters["s_one_print"] = printSeconds / runs;
    state.counters["s_report_per_page"] = reportSeconds / runs / pages;
    state.counters["times_one_print"] = reportSeconds / printSeconds;
}
BENCHMARK(BM_ReportAgainstOnePrint)->Arg(340)->Arg(2100)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

// The join alone: its time per page stays the same as the page count grows.
void BM_JoinPages(benchmark::State& state) {
    const int pages = static_cast<int>(state.range(0));
    mv::test::TempDir folder{"mv-pdf-join-bench"};
    for (auto _ : state) {
        state.PauseTiming();
        for (int n = 1; n <= pages; ++n)
            mv::pdf::testing::WriteOnePagePdf(mv::pdf::PageFile(folder.Path(), n), "Page " + std::to_string(n));
        state.ResumeTiming();
        mv::pdf::MergePages(folder.Path(), pages);
    }
    state.counters["s_per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_JoinPages)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    sharedPrinter.reset();
    sharedWorkstation.reset();
    benchmark::Shutdown();
    return 0;
}
