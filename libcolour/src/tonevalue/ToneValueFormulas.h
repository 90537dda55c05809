// Tone value (dot gain) formulas for tint patches of a colour bar.
#pragma once

#include "ColourTriples.h"

namespace verdal {

// Yule-Nielsen tone value in percent from the solid, tint and paper densities and the
// factor n; 0 when the denominator is exactly 0 or no number.
double YuleNielsenToneValue(double solidDensity, double tintDensity, double paperDensity, double n);

// Murray-Davies on one tristimulus channel: (Wp - Wt) / (Wp - Ws) x 100 - nominal; 0 (not
// -nominal) when Wp - Ws is exactly 0 or no number.
double TristimulusDotGain(double solid, double tint, double paper, int nominal);

// ISO 20654 distance in the V space (Vx = L + 0.232 a, Vy = L, Vz = L - 0.58 b): the root
// of one third of the summed squared differences.
double LabVDistance(const Lab& first, const Lab& second);

// ISO 20654 spot colour tone value: 100 x D(paper, tint) / D(paper, solid); the divisor is 1
// when D(paper, solid) is exactly 0 or no number.
double SpotColourToneValue(const Lab& tint, const Lab& paper, const Lab& solid);

}  // namespace verdal
