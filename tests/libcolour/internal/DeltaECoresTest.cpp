/*
 * Checks the four colour-difference formulas directly on Lab pairs, without the JSON layer. The
 * 2000 formula is held against a published table in both orders; the 1976, 1994 and CMC formulas
 * are held against values worked out again in the tests. The CMC test builds colours on both sides
 * of the limits where its weights change formula, with tolerances small enough to show which side
 * was taken. The last test covers the angle helpers that the CMC test builds its colours with.
 */
#include "DeltaECores.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Angles.h"

namespace verdal {
namespace {

// CIEDE2000 test data of Sharma, Wu and Dalal (2005), Table 1: L1 a1 b1, L2 a2 b2, dE00.
struct ReferencePair {
    Lab c1, c2;
    double deltaE;
};
// Some neighbouring rows straddle a jump and belong together. Rows nine to twelve move b of the
// second colour from 0.0009 to 0.0012, across the hue exactly opposite the first; there the mean
// hue changes side and the answer steps from 7.1792 to 7.2195.
const ReferencePair kSharmaPairs[] = {
    {{50.0000, 2.6772, -79.7751}, {50.0000, 0.0000, -82.7485}, 2.0425},
    {{50.0000, 3.1571, -77.2803}, {50.0000, 0.0000, -82.7485}, 2.8615},
    {{50.0000, 2.8361, -74.0200}, {50.0000, 0.0000, -82.7485}, 3.4412},
    {{50.0000, -1.3802, -84.2814}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -1.1848, -84.8006}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, -0.9009, -85.5211}, {50.0000, 0.0000, -82.7485}, 1.0000},
    {{50.0000, 0.0000, 0.0000}, {50.0000, -1.0000, 2.0000}, 2.3669},
    {{50.0000, -1.0000, 2.0000}, {50.0000, 0.0000, 0.0000}, 2.3669},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0009}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0010}, 7.1792},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0011}, 7.2195},
    {{50.0000, 2.4900, -0.0010}, {50.0000, -2.4900, 0.0012}, 7.2195},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0009, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0010, -2.4900}, 4.8045},
    {{50.0000, -0.0010, 2.4900}, {50.0000, 0.0011, -2.4900}, 4.7461},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 0.0000, -2.5000}, 4.3065},
    {{50.0000, 2.5000, 0.0000}, {73.0000, 25.0000, -18.0000}, 27.1492},
    {{50.0000, 2.5000, 0.0000}, {61.0000, -5.0000, 29.0000}, 22.8977},
    {{50.0000, 2.5000, 0.0000}, {56.0000, -27.0000, -3.0000}, 31.9030},
    {{50.0000, 2.5000, 0.0000}, {58.0000, 24.0000, 15.0000}, 19.4535},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.1736, 0.5854}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2972, 0.0000}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 1.8634, 0.5757}, 1.0000},
    {{50.0000, 2.5000, 0.0000}, {50.0000, 3.2592, 0.3350}, 1.0000},
    {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    {{63.0109, -31.0961, -5.8663}, {62.8187, -29.7946, -4.0864}, 1.2630},
    {{61.2901, 3.7196, -5.3901}, {61.4292, 2.2480, -4.9620}, 1.8731},
    {{35.0831, -44.1164, 3.7933}, {35.0232, -40.0716, 1.5901}, 1.8645},
    {{22.7233, 20.0904, -46.6940}, {23.0331, 14.9730, -42.5619}, 2.0373},
    {{36.4612, 47.8580, 18.3852}, {36.2715, 50.5065, 21.2231}, 1.4146},
    {{90.8027, -2.0831, 1.4410}, {91.1528, -1.6435, 0.0447}, 1.4441},
    {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
    {{6.7747, -0.2908, -2.4247}, {5.8714, -0.0985, -2.2286}, 0.6377},
    {{2.0776, 0.0795, -1.1350}, {0.9033, -0.0636, -0.5514}, 0.9082},
};

TEST(DeltaE2000Core, MatchesSharmaWuDalalInBothOrders) {
    int number = 0;
    for (const ReferencePair& p : kSharmaPairs) {
        // Counts from 1, so a failure names the row by its place in the table.
        SCOPED_TRACE("pair " + std::to_string(++number));
        // The table gives four decimals, so half a unit of the last one is the closest agreement
        // it can prove.
        EXPECT_NEAR(DeltaE2000Core(p.c1, p.c2), p.deltaE, 5e-5);
        EXPECT_NEAR(DeltaE2000Core(p.c2, p.c1), p.deltaE, 5e-5);
    }
}

TEST(DeltaE2000Core, NeutralPairIsLightnessOverSL) {
    // The weight depends on the mean lightness of the pair, here 55. That gives sl = 1 + 0.375 /
    // sqrt(45) = 1.0559 and a difference of about 9.47 instead of 10.
    const double lightnessOffset2 = 25.0;  // (55 - 50)^2
    const double sl = 1 + 0.015 * lightnessOffset2 / std::sqrt(20 + lightnessOffset2);
    EXPECT_NEAR(DeltaE2000Core({50, 0, 0}, {60, 0, 0}), 10 / sl, 1e-12);
}

TEST(DeltaECores, SimpleFormulasMatchHandComputedValues) {
    const Lab c1{50, 10, 10}, c2{53, 14, 10};
    // The steps are -3 in L, -4 in a and 0 in b, so the distance is sqrt(9 + 16) = 5.
    EXPECT_DOUBLE_EQ(DeltaE76Core(c1, c2), 5.0);
    // CIE 1994: dL = -3, C1 = sqrt(200), dC = C1 - sqrt(296), dH^2 = 16 - dC^2.
    const double chroma1 = std::sqrt(200.0), deltaC = chroma1 - std::sqrt(296.0);
    // With chromas 14.142 and 17.205, dC^2 is 9.38 and 6.62 of the 16 is left for hue. Both
    // divisors use the chroma of the first colour.
    const double expected94 = std::sqrt(9 + std::pow(deltaC / (1 + 0.045 * chroma1), 2) +
                                        (16 - deltaC * deltaC) / std::pow(1 + 0.015 * chroma1, 2));
    EXPECT_NEAR(DeltaE94Core(c1, c2), expected94, 1e-12);
    // Swapping the colours puts the other chroma into the weights, so this formula depends on the
    // order: the first argument is the reference.
    EXPECT_NE(DeltaE94Core(c1, c2), DeltaE94Core(c2, c1));
    // Chroma difference larger than the whole a/b distance leaves no hue difference.
    EXPECT_NEAR(DeltaE94Core({50, 3, 4}, {50, 6, 8}), 5 / (1 + 0.045 * 5), 1e-12);
}

TEST(DeltaECMCCore, SwitchesWeightsAtTheirLimits) {
    // Lightness weight: 0.511 below L1 = 16, the formula from 16 on.
    const double below = DeltaECMCCore({15.99, 0, 0}, {14.99, 0, 0}, 1, 1);
    // The two branches almost meet: the formula gives 0.51123 at 16 against the constant 0.511, so
    // the answers are about 1.9561 and 1.9569. The tolerance of 1e-12 is what tells them apart.
    const double at = DeltaECMCCore({16, 0, 0}, {15, 0, 0}, 1, 1);
    EXPECT_NEAR(below, 1 / 0.511, 1e-12);
    EXPECT_NEAR(at, 1 / (0.040975 * 16 / (1 + 0.01765 * 16)), 1e-12);

    // Hue weight: 0.56 + |0.2 cos(H + 168)| from 164 to 345 degrees, else 0.36 + |0.4 cos(H + 35)|.
    const auto colourAtHue = [](double degrees) {
        // Lightness 50 and chroma 30 stay fixed, so two such colours differ in hue alone.
        return Lab{50, 30 * std::cos(DegToRad(degrees)), 30 * std::sin(DegToRad(degrees))};
    };
    const auto hueOnlyDifference = [&](double degrees, double t) {
        // f is close to 1 at this chroma, 0.99883, so t nearly scales the hue weight directly. At
        // 200 degrees t is 0.758, the weight is 2.012 * 0.7583 = 1.526 and the expected difference
        // 0.655.
        const double c = 30, f = std::sqrt(std::pow(c, 4) / (std::pow(c, 4) + 1900));
        const double sc = 0.0638 * c / (1 + 0.0131 * c) + 0.638;
        return 1 / (sc * (f * t + 1 - f));  // hue difference of about 1 between equal chromas
    };
    // Both limits belong to the middle range and 163.9 lies just outside it; 200 and 20 are well
    // inside and outside. At 164 the two formulas give 0.7366 and 0.7382, close enough that a
    // loose tolerance would hide a wrong choice.
    for (double hue : {164.0, 345.0, 163.9, 200.0, 20.0}) {
        SCOPED_TRACE(hue);
        const bool middle = hue >= 164 && hue <= 345;
        const double t = middle ? 0.56 + std::fabs(0.2 * std::cos(DegToRad(hue + 168)))
                                : 0.36 + std::fabs(0.4 * std::cos(DegToRad(hue + 35)));
        const Lab c1 = colourAtHue(hue);
        // A chord on a circle of radius 30 is 60 * sin(step / 2) long, so length 1 needs this
        // angle, about 1.91 degrees.
        const double step = 2 * std::asin(1.0 / 60);  // chord of length 1 on the chroma circle
        // This colour may lie past a limit, as 163.9 + 1.91 does, yet the expected weight still
        // comes from the hue of the first colour.
        const Lab c2 = colourAtHue(hue + RadToDeg(step));
        EXPECT_NEAR(DeltaECMCCore(c1, c2, 1, 1), hueOnlyDifference(hue, t), 1e-9);
    }
}

TEST(DegToRad, UsesTheTruePi) {
    // The comparison allows four units in the last place, so a pi shortened to a few decimals
    // would fail.
    EXPECT_DOUBLE_EQ(DegToRad(180), 3.141592653589793);
    EXPECT_DOUBLE_EQ(RadToDeg(DegToRad(123.456)), 123.456);
}

}  // namespace
}  // namespace verdal
