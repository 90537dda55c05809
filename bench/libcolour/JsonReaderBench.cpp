// The lenient reader on argument texts of growing length, whole exports included: the time per
// byte should stay flat (complexity O(N)) when the text holds many reals.
#include <benchmark/benchmark.h>

#include <string>

#include "JsonReader.h"
#include "VerdalDLL.h"

namespace {

// An XYZ text padded with a list of reals in forms that the general number scan reads, about
// `bytes` long.
std::string XYZTextWithReals(std::size_t bytes) {
    std::string text = R"({"X":41.24,"Y":21.26,"Z":1.93,"pad":[)";
    for (int i = 0; text.size() < bytes; ++i) text += i ? ",1.25e-1" : "1.25e-1";
    return text + "]}";
}

void BM_JsonReaderParseReals(benchmark::State& state) {
    const std::string text = XYZTextWithReals(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        verdal::JsonTree tree = verdal::JsonReader::Parse(text);
        benchmark::DoNotOptimize(tree.Root());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_JsonReaderParseReals)->RangeMultiplier(2)->Range(100 << 10, 3200 << 10)->Complexity(benchmark::oN);

void BM_VerdalDLL_XYZToLabLongText(benchmark::State& state) {
    const std::string text = XYZTextWithReals(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(VerdalDLL_XYZToLab(text.c_str()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_VerdalDLL_XYZToLabLongText)->RangeMultiplier(2)->Range(100 << 10, 3200 << 10)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
