// CIEDE2000: the library's core and its whole export (parse two texts, check, compute, print)
// against Little CMS's cmsCIE2000DeltaE on the same colour pairs.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "DeltaECores.h"
#include "VerdalDLL.h"

namespace {

struct Pair {
    verdal::Lab c1, c2;
};

// A fixed set: printing colours spread over the Lab range, drawn with a fixed seed, with small
// and large differences.
const std::vector<Pair>& Pairs() {
    static const std::vector<Pair> pairs = [] {
        std::mt19937 random(15);
        std::uniform_real_distribution<double> lightness(5, 95), chroma(-90, 90), offset(-6, 6);
        std::vector<Pair> result;
        for (int i = 0; i < 256; ++i) {
            const verdal::Lab c1{lightness(random), chroma(random), chroma(random)};
            const double scale = i % 4 == 0 ? 8 : 1;
            result.push_back({c1, {c1.L + offset(random), c1.a + scale * offset(random), c1.b + offset(random)}});
        }
        return result;
    }();
    return pairs;
}

std::string LabText(const verdal::Lab& lab) {
    char text[96];
    std::snprintf(text, sizeof text, R"({"L":%.4f,"a":%.4f,"b":%.4f})", lab.L, lab.a, lab.b);
    return text;
}

void BM_DeltaE2000Core(benchmark::State& state) {
    const std::vector<Pair>& pairs = Pairs();
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[i++ & 255];
        benchmark::DoNotOptimize(verdal::DeltaE2000Core(p.c1, p.c2));
    }
}
BENCHMARK(BM_DeltaE2000Core);

void BM_LittleCMS_cmsCIE2000DeltaE(benchmark::State& state) {
    std::vector<std::pair<cmsCIELab, cmsCIELab>> pairs;
    for (const Pair& p : Pairs()) pairs.push_back({{p.c1.L, p.c1.a, p.c1.b}, {p.c2.L, p.c2.a, p.c2.b}});
    size_t i = 0;
    for (auto _ : state) {
        const auto& p = pairs[i++ & 255];
        benchmark::DoNotOptimize(cmsCIE2000DeltaE(&p.first, &p.second, 1, 1, 1));
    }
}
BENCHMARK(BM_LittleCMS_cmsCIE2000DeltaE);

void BM_VerdalDLL_DeltaE2000(benchmark::State& state) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const Pair& p : Pairs()) texts.push_back({LabText(p.c1), LabText(p.c2)});
    size_t i = 0;
    for (auto _ : state) {
        const auto& t = texts[i++ & 255];
        benchmark::DoNotOptimize(VerdalDLL_DeltaE2000(t.first.c_str(), t.second.c_str()));
    }
}
BENCHMARK(BM_VerdalDLL_DeltaE2000);

}  // namespace

BENCHMARK_MAIN();
