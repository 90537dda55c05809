/*
 * Converts the colours and the black point to XYZ, shifts each channel linearly and converts back
 * to Lab.
 */
#include "aim/SubstrateCorrection.h"

#include "ConversionCores.h"

namespace verdal {
namespace {

constexpr Lab kBlackPoint{10.0, 0.0, 0.0};

// X1 (1 + r) - Xk r with r = (X3 - X2) / (X2 - Xk).
double CorrectedChannel(double aim, double substrateAim, double measured, double black) {
    // With black 1, substrate aim 81 and measured 73, r is -0.1 and an aim of 41 becomes 36.9 +
    // 0.1 = 37, still halfway between black and substrate.
    const double r = (measured - substrateAim) / (substrateAim - black);
    return aim * (1.0 + r) - black * r;
}

}  // namespace

Lab SubstrateCorrection(const Lab& aim, const Lab& substrateAim, const Lab& measuredSubstrate) {
    const XYZ a = AimLabToXYZ(aim);
    const XYZ s = AimLabToXYZ(substrateAim);
    const XYZ m = AimLabToXYZ(measuredSubstrate);
    const XYZ k = AimLabToXYZ(kBlackPoint);
    return XYZToLabCubeRoot({CorrectedChannel(a.X, s.X, m.X, k.X), CorrectedChannel(a.Y, s.Y, m.Y, k.Y),
                             CorrectedChannel(a.Z, s.Z, m.Z, k.Z)});
}

}  // namespace verdal
