/*
 * Checks the colour conversion functions directly on doubles, without JSON or rounded texts. Table
 * rows pin the white point and the dark branch of three Lab to XYZ functions, a round trip ties
 * the D50 one to the cube-root inverse, and further tests fix the hue ranges of the two LCh forms
 * and the RGB channels of the D65 white.
 */
#include "ConversionCores.h"

#include <gtest/gtest.h>

namespace verdal {
namespace {

void ExpectXYZ(const XYZ& actual, const XYZ& expected, double tolerance) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

TEST(LabToXYZ, CoresKeepTheirOwnWhitesAndDarkBranches) {
    struct Case {
        const char* name;
        XYZ (*core)(const Lab&);
        Lab lab;
        XYZ expected;
        double tolerance;
    };
    // A neutral colour scales the white by one factor. L 50 gives ((50 + 16) / 116)^3 = 0.1842, so
    // Y is 18.42 and Z is 82.52 * 0.1842 = 15.20. L 5 takes the linear branch, 5 / 903.3 =
    // 0.005535. The white rows use 1e-9 to tell near-equal whites apart, such as 96.4219 and
    // 96.422.
    const Case cases[] = {
        {"D50 grey", LabToXYZD50, {50, 0, 0}, {17.76, 18.42, 15.20}, 0.005},
        {"aim grey", AimLabToXYZ, {50, 0, 0}, {17.76, 18.42, 15.20}, 0.005},
        {"D50 dark", LabToXYZD50, {5, 0, 0}, {0.5337, 0.5535, 0.4568}, 0.00005},
        {"aim dark", AimLabToXYZ, {5, 0, 0}, {0.5337, 0.5535, 0.4568}, 0.00005},
        {"D65 dark", LabToXYZD65, {5, 0, 0}, {0.5261, 0.5535, 0.6027}, 0.00005},
        {"D65 grey", LabToXYZD65, {50, 0, 0}, {17.51, 18.42, 20.05}, 0.005},
        {"D65 white", LabToXYZD65, {100, 0, 0}, {95.047, 100, 108.883}, 1e-9},
        {"D50 white", LabToXYZD50, {100, 0, 0}, {96.4219, 100, 82.52103}, 1e-9},
        {"aim white", AimLabToXYZ, {100, 0, 0}, {96.422, 100, 82.521}, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectXYZ(c.core(c.lab), c.expected, c.tolerance);
    }
    // Here Z alone is dark: 46 / 116 - 40 / 200 = 0.1966 lies below 6 / 29, though L is 30. The
    // branch is therefore chosen per channel, not from L; the plain cube would give 0.627.
    EXPECT_NEAR(LabToXYZD50({30, 20, 40}).Z, 0.6212, 0.00005);
    EXPECT_NEAR(AimLabToXYZ({30, 20, 40}).Z, 0.6212, 0.00005);
}

TEST(XYZToLabCubeRoot, InvertsTheD50CoreOnBrightColours) {
    // Whites 96.43/82.52 and 96.4219/82.52103 differ in their last digits only.
    for (const Lab lab : {Lab{50, 0, 0}, Lab{70, 20, -30}, Lab{90, -10, 5}, Lab{40, 60, 40}}) {
        const Lab back = XYZToLabCubeRoot(LabToXYZD50(lab));
        // L returns almost exactly because both whites have Y 100. The X whites differ by a factor
        // of 0.99992, which moves a by up to about 500 * 0.000028 = 0.014, hence the wider limit
        // below.
        EXPECT_NEAR(back.L, lab.L, 1e-9);
        EXPECT_NEAR(back.a, lab.a, 0.02);
        EXPECT_NEAR(back.b, lab.b, 0.02);
    }
    const Lab white = XYZToLabCubeRoot({96.43, 100, 82.52});
    EXPECT_NEAR(white.L, 100, 1e-12);
    EXPECT_NEAR(white.a, 0, 1e-12);
    EXPECT_NEAR(white.b, 0, 1e-12);
}

TEST(LabToLCh, RadiansArePrincipalDegreesFullCircle) {
    const LCh radians = LabToLChRadians({50, -20, 20});
    EXPECT_NEAR(radians.C, 28.2843, 1e-4);
    EXPECT_NEAR(radians.h, -0.785398, 1e-6);
    // Opposite colours share the ratio b / a = -1 and so the same angle in radians; the degree
    // form tells them apart as 135 and 315.
    EXPECT_EQ(LabToLChRadians({50, 20, -20}).h, radians.h);
    EXPECT_NEAR(LabToLChDegrees({50, -20, 20}).h, 135, 1e-9);
    EXPECT_NEAR(LabToLChDegrees({50, 20, -20}).h, 315, 1e-9);
    EXPECT_NEAR(LabToLChDegrees({50, -30, 0}).h, 180, 1e-9);
}

TEST(XYZToAdobeRGB, MapsTheD65WhiteToFullChannels) {
    const RGB white = XYZToAdobeRGB({95.047, 100, 108.883});
    EXPECT_GT(white.R * 255, 255.00);  // the export clamps it to 255.00
    EXPECT_NEAR(white.G * 255, 255.00, 0.03);
    EXPECT_NEAR(white.B * 255, 254.94, 0.005);
}

}  // namespace
}  // namespace verdal
