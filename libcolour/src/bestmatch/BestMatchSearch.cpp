/*
 * Walks the film exponent away from 1 in fixed steps until the colour difference to the target
 * rises. SearchStep picks the direction, Search evaluates DifferenceAt along it, and the density
 * core rebuilds the spectrum at the exponent found. Since the first rise ends the walk, it finds
 * the nearest dip, which need not be the lowest.
 */
#include "bestmatch/BestMatchSearch.h"

#include <cmath>

#include "ConversionCores.h"
#include "DeltaECores.h"
#include "bestmatch/InkFilmModel.h"
#include "spectral/Densities.h"
#include "spectral/SpectrumToXYZ.h"

namespace verdal {
namespace {

constexpr double kExponentStep = 0.001;
constexpr double kFirstPreviousDifference = 1000.0;
constexpr double kLeastDensity = -10.0;

// Compares the full print, paper included, even when paperRelative is set; that flag affects only
// the density taken afterwards.
double DifferenceAt(const InkFilmModel& model, double exponent, const BestMatchConditions& conditions) {
    const XYZ xyz =
        SpectrumToXYZCore(FilmSpectrumAt(model, exponent, false), conditions.illuminant, conditions.observer);
    return DeltaE76Core(XYZToLabCubeRoot(xyz), conditions.target);
}

// Downward when the difference is greater a step above 1 than a step below it; upward on a
// tie or when either is no number.
double SearchStep(const InkFilmModel& model, const BestMatchConditions& conditions) {
    const double below = DifferenceAt(model, 1.0 - kExponentStep, conditions);
    const double above = DifferenceAt(model, 1.0 + kExponentStep, conditions);
    return above > below ? -kExponentStep : kExponentStep;
}

BestMatchResult Search(const InkFilmModel& model, const BestMatchConditions& conditions) {
    const double step = SearchStep(model, conditions);
    double exponent = 1.0;
    // Stands in for the missing predecessor, so a first difference of up to 1000 does not end the
    // walk.
    double previous = kFirstPreviousDifference;
    BestMatchResult result;
    for (;;) {
        const double difference = DifferenceAt(model, exponent, conditions);
        // Differences of 3.0, 2.5 and 2.6 end the walk at the third evaluation, with exponent
        // 1.002 and deltaE 2.6. Equal neighbours do not end it.
        const bool ends = previous < difference || std::isnan(previous) || std::isnan(difference);
        previous = difference;
        exponent += step;  // accumulated, not recomputed from the count
        ++result.evaluations;
        // At the limit the last exponent is about 10.999 going up or -8.999 going down.
        if (ends || result.evaluations >= kMaxBestMatchEvaluations) {
            // The exponent of the last evaluation, taken back from the advanced one.
            result.exponent = exponent - step;
            result.deltaE = difference;
            return result;
        }
    }
}

double DensityOf(const RemissionSpectrum& spectrum, const BestMatchConditions& conditions) {
    if (conditions.densityKind == kSpectralDensityKind) return SpectralDensityAtPeak(spectrum);
    return FilterDensity(spectrum, conditions.filterSet, conditions.densityKind);
}

}  // namespace

BestMatchResult SearchBestMatch(const RemissionSpectrum& solid, const RemissionSpectrum& paper,
                                const BestMatchConditions& conditions) {
    return Search(MakeInkFilmModel(solid, paper), conditions);
}

double BestMatchExpectedDeltaECore(const RemissionSpectrum& solid, const RemissionSpectrum& paper,
                                   const BestMatchConditions& conditions) {
    return SearchBestMatch(solid, paper, conditions).deltaE;
}

double BestMatchDensityCore(const RemissionSpectrum& solid, const RemissionSpectrum& paper,
                            const BestMatchConditions& conditions) {
    // The model is built here rather than through SearchBestMatch because it is needed again for
    // the spectrum at the exponent found.
    const InkFilmModel model = MakeInkFilmModel(solid, paper);
    const BestMatchResult result = Search(model, conditions);
    if (result.evaluations >= kMaxBestMatchEvaluations) return 0.0;
    const double density = DensityOf(FilmSpectrumAt(model, result.exponent, conditions.paperRelative), conditions);
    // NaN needs its own test since it compares false with kLeastDensity. Positive infinity passes
    // both and is returned.
    if (std::isnan(density) || density < kLeastDensity) return 0.0;
    return density;
}

}  // namespace verdal
