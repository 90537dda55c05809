#include "ConversionCores.h"

#include <cmath>

#include "Angles.h"

namespace verdal {

namespace {

// Whites, one per core; they differ in their last digits on purpose.
constexpr double kCubeRootWhiteXReciprocal = 0.010370216737529813;  // 1 / 96.43
constexpr double kCubeRootWhiteZReciprocal = 0.012118274357731459;  // 1 / 82.52
constexpr double kWhiteD65X = 95.047, kWhiteD65Z = 108.883;
constexpr double kWhiteD50X = 96.4219, kWhiteD50Z = 82.52103;
constexpr double kAimWhiteX = 96.422, kAimWhiteZ = 82.521;
constexpr double kWhiteY = 100;

constexpr double kOneThird = 0.3333333333333333;
constexpr double kEpsilon = 0.008856;  // CIE 15 (216/24389 rounded)
constexpr double kKappa = 903.3;       // CIE 15 (24389/27 rounded)
constexpr double kLinearSlope = 7.787;
constexpr double kLinearOffset = 16.0 / 116.0;
constexpr double kOneOver116 = 0.008620689655172414;
constexpr double kAimThreshold = 0.206893;  // cube root of kEpsilon
constexpr double kAimLinearSlopeY = 7.7873;

double Cube(double x) { return x * x * x; }

// f values of the CIE inverse: fy from L, fx and fz from a and b.
struct InverseF {
    double fx, fy, fz;
};
InverseF InverseFOf(const Lab& lab) {
    const double fy = (lab.L + 16) * kOneOver116;
    return {fy + lab.a * 0.002, fy, fy - lab.b * 0.005};
}

// Y of the CIE inverse, with the linear part below L = kappa * epsilon.
double InverseY(const Lab& lab, double fy) {
    return lab.L > kKappa * kEpsilon ? kWhiteY * Cube(fy) : kWhiteY * lab.L / kKappa;
}

}  // namespace

// CIE 15 forward transform without the linear segment near black.
Lab XYZToLabCubeRoot(const XYZ& xyz) {
    const double fy = std::pow(xyz.Y * 0.01, kOneThird);
    const double fx = std::pow(xyz.X * kCubeRootWhiteXReciprocal, kOneThird);
    const double fz = std::pow(xyz.Z * kCubeRootWhiteZReciprocal, kOneThird);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// CIE 15 inverse transform, D65 white.
XYZ LabToXYZD65(const Lab& lab) {
    const InverseF f = InverseFOf(lab);
    const auto component = [](double white, double fc) {
        const double cube = Cube(fc);
        return cube > kEpsilon ? white * cube : white * (fc - kLinearOffset) / kLinearSlope;
    };
    return {component(kWhiteD65X, f.fx), InverseY(lab, f.fy), component(kWhiteD65Z, f.fz)};
}

// CIE 15 inverse transform, D50 white, the linear part written with kappa.
XYZ LabToXYZD50(const Lab& lab) {
    const InverseF f = InverseFOf(lab);
    const auto component = [](double white, double fc) {
        const double cube = Cube(fc);
        return cube > kEpsilon ? white * cube : white * (116 * fc - 16) / kKappa;
    };
    return {component(kWhiteD50X, f.fx), InverseY(lab, f.fy), component(kWhiteD50Z, f.fz)};
}

// CIE 15 inverse transform of a colour aim, tests on f against the cube root of epsilon.
XYZ AimLabToXYZ(const Lab& lab) {
    const double fy = (lab.L + 16) / 116;
    const double y = fy > kAimThreshold ? kWhiteY * Cube(fy) : kWhiteY * lab.L / (116 * kAimLinearSlopeY);
    const auto component = [](double white, double fc) {
        return fc > kAimThreshold ? white * Cube(fc) : white * (fc - kLinearOffset) / kLinearSlope;
    };
    return {component(kAimWhiteX, fy + lab.a * 0.002), y, component(kAimWhiteZ, fy - lab.b * 0.005)};
}

LCh LabToLChRadians(const Lab& lab) {
    return {lab.L, std::sqrt(lab.a * lab.a + lab.b * lab.b), std::atan(lab.b / lab.a)};
}

LCh LabToLChDegrees(const Lab& lab) {
    double h = std::atan2(lab.b, lab.a) / (kPi * (1.0 / 180.0));
    if (h < 0) h += 360;
    return {lab.L, std::sqrt(lab.a * lab.a + lab.b * lab.b), h};
}

// Adobe RGB (1998) colour image encoding, XYZ-to-RGB matrix, no transfer curve.
RGB XYZToAdobeRGB(const XYZ& xyz) {
    return {(2.04159 * xyz.X - 0.56501 * xyz.Y - 0.34473 * xyz.Z) / 100,
            (-0.96924 * xyz.X + 1.87597 * xyz.Y + 0.04156 * xyz.Z) / 100,
            (0.01344 * xyz.X - 0.11836 * xyz.Y + 1.01517 * xyz.Z) / 100};
}

}  // namespace verdal
