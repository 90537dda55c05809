// Best-match ink film search: how close a solid can come to a target colour when printed
// with a thinner or thicker ink film, modelled as paper x (solid / paper)^x.
#pragma once

#include "ColourTriples.h"
#include "spectral/RemissionSpectrum.h"

namespace verdal {

// Density kinds 0 to 3 are the filter channels visual, red, green, blue; 4 the spectral
// density at the absorption peak.
inline constexpr int kSpectralDensityKind = 4;
// The search gives up after this many evaluations.
inline constexpr int kMaxBestMatchEvaluations = 10000;

struct BestMatchConditions {
    int densityKind = 0;
    int illuminant = 0;
    int observer = 2;
    int filterSet = 0;
    Lab target;
    bool paperRelative = false;  // density of (solid / paper)^x instead of paper x (solid / paper)^x
};

struct BestMatchResult {
    double exponent = 1.0;  // the exponent of the last evaluation
    double deltaE = 0.0;    // CIE 1976 difference to the target there
    int evaluations = 0;
};

// Steps x by 0.001 from 1 in the direction where the difference falls, until it rises (the
// result then lies one step past the smallest difference), is no number, or the count of
// evaluations reaches kMaxBestMatchEvaluations.
BestMatchResult SearchBestMatch(const RemissionSpectrum& solid, const RemissionSpectrum& paper,
                                const BestMatchConditions& conditions);

// The colour difference that remains at the search result.
double BestMatchExpectedDeltaECore(const RemissionSpectrum& solid, const RemissionSpectrum& paper,
                                   const BestMatchConditions& conditions);

// The density of the solid at the search result; 0 when the search gave up, or when the
// density is below -10 or no number.
double BestMatchDensityCore(const RemissionSpectrum& solid, const RemissionSpectrum& paper,
                            const BestMatchConditions& conditions);

}  // namespace verdal
