/*
 * Calculates tone values from densities, from one tristimulus channel and from L*a*b* distances.
 * Each relates the tint's difference from the paper to the solid's, and IsZeroOrNaN catches
 * divisors that would leave no usable ratio.
 */
#include "tonevalue/ToneValueFormulas.h"

#include <cmath>

namespace verdal {
namespace {

constexpr double kVxFactorA = 0.232;
constexpr double kVzFactorB = 0.58;

bool IsZeroOrNaN(double value) { return value == 0.0 || std::isnan(value); }

}  // namespace

// Yule-Nielsen: TV = 100 (1 - 10^((Dp - Dt) / n)) / (1 - 10^((Dp - Ds) / n)).
double YuleNielsenToneValue(double solidDensity, double tintDensity, double paperDensity, double n) {
    // With n = 1, paper 0, tint 0.3 and solid 1.5 this is about 49.9, the denominator about 0.968
    // and the tone value about 51.5.
    const double numerator = 100.0 * (1.0 - std::pow(10.0, paperDensity / n - tintDensity / n));
    const double denominator = 1.0 - std::pow(10.0, paperDensity / n - solidDensity / n);
    if (IsZeroOrNaN(denominator)) return 0.0;
    return numerator / denominator;
}

double TristimulusDotGain(double solid, double tint, double paper, int nominal) {
    const double span = paper - solid;
    if (IsZeroOrNaN(span)) return 0.0;
    // Paper 80, solid 20 and tint 44 give 36 / 60 x 100 = 60, so a nominal of 50 leaves a gain of
    // 10.
    return (paper - tint) / span * 100.0 - nominal;
}

double LabVDistance(const Lab& first, const Lab& second) {
    // Two colours that differ only by 10 in a have dx = 2.32 and a distance of about 1.34.
    const double dx = (first.L + kVxFactorA * first.a) - (second.L + kVxFactorA * second.a);
    const double dy = first.L - second.L;
    const double dz = (first.L - kVzFactorB * first.b) - (second.L - kVzFactorB * second.b);
    return std::sqrt((dx * dx + dy * dy + dz * dz) / 3.0);
}

double SpotColourToneValue(const Lab& tint, const Lab& paper, const Lab& solid) {
    double divisor = LabVDistance(paper, solid);
    if (IsZeroOrNaN(divisor)) divisor = 1.0;
    return 100.0 * LabVDistance(paper, tint) / divisor;
}

}  // namespace verdal
