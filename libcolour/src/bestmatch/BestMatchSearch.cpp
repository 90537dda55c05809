#include "bestmatch/BestMatchSearch.h"

#include <cmath>
#include <cstddef>

#include "ConversionCores.h"
#include "DeltaECores.h"
#include "spectral/Densities.h"
#include "spectral/SpectrumToXYZ.h"

namespace verdal {
namespace {

constexpr double kExponentStep = 0.001;
constexpr double kFirstPreviousDifference = 1000.0;
constexpr double kLeastDensity = -10.0;

// The ink film model: ratio = solid / paper, computed once per search.
struct FilmModel {
  const RemissionSpectrum& paper;
  RemissionSpectrum ratio;
};

FilmModel MakeFilmModel(const RemissionSpectrum& solid, const RemissionSpectrum& paper) {
  FilmModel model{paper, {}};
  for (std::size_t i = 0; i < kRemissionSamples; ++i) model.ratio[i] = solid[i] / paper[i];
  return model;
}

// (solid / paper)^x, times the paper unless only the relative spectrum is wanted.
RemissionSpectrum SpectrumAt(const FilmModel& model, double exponent, bool relativeToPaper) {
  RemissionSpectrum spectrum{};
  for (std::size_t i = 0; i < kRemissionSamples; ++i) {
    const double film = std::pow(model.ratio[i], exponent);
    spectrum[i] = relativeToPaper ? film : model.paper[i] * film;
  }
  return spectrum;
}

double DifferenceAt(const FilmModel& model, double exponent, const BestMatchConditions& conditions) {
  const XYZ xyz = SpectrumToXYZCore(SpectrumAt(model, exponent, false), conditions.illuminant,
                                    conditions.observer);
  return DeltaE76Core(XYZToLabCubeRoot(xyz), conditions.target);
}

// Downward when the difference is greater a step above 1 than a step below it; upward on a
// tie or when either is no number.
double SearchStep(const FilmModel& model, const BestMatchConditions& conditions) {
  const double below = DifferenceAt(model, 1.0 - kExponentStep, conditions);
  const double above = DifferenceAt(model, 1.0 + kExponentStep, conditions);
  return above > below ? -kExponentStep : kExponentStep;
}

BestMatchResult Search(const FilmModel& model, const BestMatchConditions& conditions) {
  const double step = SearchStep(model, conditions);
  double exponent = 1.0;
  double previous = kFirstPreviousDifference;
  BestMatchResult result;
  for (;;) {
    const double difference = DifferenceAt(model, exponent, conditions);
    const bool ends = previous < difference || std::isnan(previous) || std::isnan(difference);
    previous = difference;
    exponent += step;  // accumulated, not recomputed from the count
    ++result.evaluations;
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
  return Search(MakeFilmModel(solid, paper), conditions);
}

double BestMatchExpectedDeltaECore(const RemissionSpectrum& solid, const RemissionSpectrum& paper,
                                   const BestMatchConditions& conditions) {
  return SearchBestMatch(solid, paper, conditions).deltaE;
}

double BestMatchDensityCore(const RemissionSpectrum& solid, const RemissionSpectrum& paper,
                            const BestMatchConditions& conditions) {
  const FilmModel model = MakeFilmModel(solid, paper);
  const BestMatchResult result = Search(model, conditions);
  if (result.evaluations >= kMaxBestMatchEvaluations) return 0.0;
  const double density =
      DensityOf(SpectrumAt(model, result.exponent, conditions.paperRelative), conditions);
  if (std::isnan(density) || density < kLeastDensity) return 0.0;
  return density;
}

}  // namespace verdal
