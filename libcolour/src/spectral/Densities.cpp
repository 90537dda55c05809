#include "spectral/Densities.h"

#include <cmath>
#include <cstddef>

#include "tables/SpectralTables.h"

namespace verdal {
namespace {

// Below this sum of weights a filter passes no light and the density is taken as 0.
constexpr double kLeastFilterWeight = 0.0001;
// Start of the running maximum in the search for the absorption peak.
constexpr double kPeakSearchStart = -1000.0;

}  // namespace

// ISO 5-3: D = -log10(sum(F R) / sum(F)).
double FilterDensity(const RemissionSpectrum& spectrum, int filterSet, int channel) {
    const auto& weights = tables::FilterTable[filterSet][channel];
    double weighted = 0.0;
    double weightSum = 0.0;
    for (std::size_t i = 0; i < kRemissionSamples; ++i) {
        weighted += weights[i] * spectrum[i];
        weightSum += weights[i];
    }
    if (weightSum < kLeastFilterWeight) return 0.0;
    return -std::log10(weighted / weightSum);
}

double SpectralDensityAtPeak(const RemissionSpectrum& spectrum) {
    RemissionSpectrum density{};
    for (std::size_t i = 0; i < kRemissionSamples; ++i) density[i] = -std::log10(spectrum[i]);

    // The first position of the greatest density wins.
    int peak = 0;
    double greatest = kPeakSearchStart;
    for (std::size_t i = 0; i < kRemissionSamples; ++i) {
        if (density[i] > greatest) {
            greatest = density[i];
            peak = static_cast<int>(i);
        }
    }

    // Near the ends of the spectrum the window is cut and its weights renormalised.
    double weighted = 0.0;
    double weightSum = 0.0;
    for (int k = -tables::kPeakReach; k <= tables::kPeakReach; ++k) {
        const int i = peak + k;
        if (i < 0 || i >= static_cast<int>(kRemissionSamples)) continue;
        const double weight = tables::PeakWeights[k + tables::kPeakReach];
        weighted += density[i] * weight;
        weightSum += weight;
    }
    return weighted / weightSum;
}

}  // namespace verdal
