// The spectral cores, the best-match search run to its full 10,000 evaluations, and each
// step of one evaluation of that search.
#include <benchmark/benchmark.h>

#include <cmath>

#include "ColourTriples.h"
#include "ConversionCores.h"
#include "DeltaECores.h"
#include "VerdalDLL.h"
#include "bestmatch/BestMatchSearch.h"
#include "bestmatch/InkFilmModel.h"
#include "spectral/Densities.h"
#include "spectral/RemissionSpectrum.h"
#include "spectral/SpectrumToXYZ.h"

namespace {

constexpr int kD50 = 3;
constexpr int k2Degree = 2;

// A yellow ink: low in the blue, high elsewhere.
verdal::RemissionSpectrum YellowInk() {
    // The table holds the first 14 bands and the test i < 14 keeps the read inside it: index 13
    // gives 0.87, index 14 and up give 0.88. A change to the table's length must change that 14
    // too.
    verdal::RemissionSpectrum spectrum{};
    const double blue[] = {0.05, 0.05, 0.06, 0.07, 0.08, 0.1, 0.15, 0.25, 0.4, 0.55, 0.7, 0.8, 0.85, 0.87};
    for (std::size_t i = 0; i < spectrum.size(); ++i) spectrum[i] = i < 14 ? blue[i] : 0.88;
    return spectrum;
}

verdal::RemissionSpectrum Flat(double value) {
    verdal::RemissionSpectrum spectrum;
    spectrum.fill(value);
    return spectrum;
}

// A grey film that darkens steadily toward a target below black: the search never finds a
// rise and runs all 10,000 evaluations.
const verdal::BestMatchConditions kNeverRising{0, kD50, k2Degree, 0, {-100, 0, 0}, false};

// Inside this namespace the bare name means the benchmark itself, so the verdal:: prefix in the
// loop is what reaches the measured function. DoNotOptimize keeps the compiler from dropping a
// call whose result is unused.
void SpectrumToXYZCore(benchmark::State& state) {
    const verdal::RemissionSpectrum spectrum = YellowInk();
    for (auto _ : state) benchmark::DoNotOptimize(verdal::SpectrumToXYZCore(spectrum, kD50, k2Degree));
}
BENCHMARK(SpectrumToXYZCore);

void FilterDensity(benchmark::State& state) {
    const verdal::RemissionSpectrum spectrum = YellowInk();
    for (auto _ : state) benchmark::DoNotOptimize(verdal::FilterDensity(spectrum, 0, 3));
}
BENCHMARK(FilterDensity);

void SpectralDensityAtPeak(benchmark::State& state) {
    const verdal::RemissionSpectrum spectrum = YellowInk();
    for (auto _ : state) benchmark::DoNotOptimize(verdal::SpectralDensityAtPeak(spectrum));
}
BENCHMARK(SpectralDensityAtPeak);

void BestMatchFullSearch(benchmark::State& state) {
    const verdal::RemissionSpectrum solid = Flat(0.45), paper = Flat(0.9);
    // One untimed search proves that these inputs reach the limit. The counter below multiplies by
    // that limit instead of counting, so a search that ended early would make its rate wrong.
    if (verdal::SearchBestMatch(solid, paper, kNeverRising).evaluations != verdal::kMaxBestMatchEvaluations)
        state.SkipWithError("the search did not run its full 10,000 evaluations");
    for (auto _ : state) benchmark::DoNotOptimize(verdal::BestMatchDensityCore(solid, paper, kNeverRising));
    // The rate is total evaluations divided by the measured time: 50 searches of 10,000 in 2
    // seconds give 250,000 per second.
    state.counters["evaluations"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * verdal::kMaxBestMatchEvaluations, benchmark::Counter::kIsRate);
}
BENCHMARK(BestMatchFullSearch)->Unit(benchmark::kMillisecond);

// The whole export: both spectra read from text, the checks, the search and the answer.
void BestMatchExport(benchmark::State& state) {
    std::string solid = R"({"values":[0.45)", paper = R"({"values":[0.9)";
    // The opening text already holds one value, so the loop from 1 adds 30 more for 31 in all. The
    // comma operator puts both appends in the loop body.
    for (int i = 1; i < 31; ++i) solid += ",0.45", paper += ",0.9";
    solid += "]}", paper += "]}";
    // The values and conditions repeat those of BestMatchFullSearch, so the gap between the two
    // times is the cost of the export around the search.
    for (auto _ : state)
        benchmark::DoNotOptimize(
            VerdalDLL_BestMatch(solid.c_str(), paper.c_str(), "{}", 0, kD50, k2Degree, 0, -100, 0, 0, 0));
}
BENCHMARK(BestMatchExport)->Unit(benchmark::kMillisecond);

// The four steps of one evaluation of the search.
void StepFilmSpectrum(benchmark::State& state) {
    // The model is made once, outside the loop, so its cost stays out of the step's time.
    const verdal::InkFilmModel model = verdal::MakeInkFilmModel(YellowInk(), Flat(0.9));
    double exponent = 1.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(verdal::FilmSpectrumAt(model, exponent, false));
        // A new exponent each pass keeps the compiler from computing the spectrum once and reusing
        // it.
        exponent += 0.001;
    }
}
BENCHMARK(StepFilmSpectrum);

void StepSpectrumToXYZ(benchmark::State& state) {
    const verdal::RemissionSpectrum spectrum = YellowInk();
    for (auto _ : state) benchmark::DoNotOptimize(verdal::SpectrumToXYZCore(spectrum, kD50, k2Degree));
}
BENCHMARK(StepSpectrumToXYZ);

void StepXYZToLab(benchmark::State& state) {
    verdal::XYZ xyz{40.0, 42.0, 10.0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(verdal::XYZToLabCubeRoot(xyz));
        // The input changes on each pass but hardly moves: a million passes add at most about
        // 0.001 to Y.
        xyz.Y += 1e-9;
    }
}
BENCHMARK(StepXYZToLab);

void StepDeltaE76(benchmark::State& state) {
    verdal::Lab lab{70, -5, 80};
    // The same target as in kNeverRising. From the starting colour the differences are 170, -5 and
    // 80, a distance of about 188.
    const verdal::Lab target{-100, 0, 0};
    for (auto _ : state) {
        benchmark::DoNotOptimize(verdal::DeltaE76Core(lab, target));
        lab.L += 1e-9;
    }
}
BENCHMARK(StepDeltaE76);

}  // namespace

BENCHMARK_MAIN();
