// The best-match ink film search through its three exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "AnswerText.h"
#include "VerdalDLL.h"

namespace {

using verdal_test::ErrorText;
using verdal_test::Flat;
using verdal_test::SpectrumText;
using verdal_test::Text;

struct LabValue {
    double L, a, b;
};

constexpr int kD50 = 3;
constexpr int k2Degree = 2;
constexpr int kStatusE = 0;
constexpr int kCyanChannel = 1;  // red filter
// Comes after the four filter channels 0 to 3; with it the expected density is that of the
// spectral density export, which takes no filter set.
constexpr int kSpectralKind = 4;

// A cyan solid and its paper, 400 to 700 nm.
const std::vector<double> kPaper = {0.62, 0.70, 0.78, 0.84, 0.87, 0.88, 0.885, 0.89, 0.89, 0.895, 0.90,
                                    0.90, 0.90, 0.90, 0.90, 0.90, 0.90, 0.90,  0.90, 0.90, 0.90,  0.90,
                                    0.90, 0.90, 0.90, 0.90, 0.90, 0.90, 0.90,  0.90, 0.90};
const std::vector<double> kCyan = {0.30, 0.38, 0.46,  0.52, 0.56, 0.58, 0.58, 0.56,  0.52, 0.46, 0.38,
                                   0.30, 0.22, 0.15,  0.10, 0.07, 0.05, 0.04, 0.035, 0.03, 0.03, 0.03,
                                   0.03, 0.03, 0.035, 0.04, 0.05, 0.06, 0.08, 0.10,  0.12};

// Spectrum text with every digit of the doubles, so the library reads them back exactly.
std::string ExactSpectrumText(const std::vector<double>& values) {
    std::string text = R"({"values":[)";
    // The longest "%.17g" text has 24 characters, as in -1.2345678901234567e-308, so 32 also hold
    // the comma and the terminator.
    char buffer[32];
    for (size_t i = 0; i < values.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%.17g", i ? "," : "", values[i]);
        text += buffer;
    }
    return text + "]}";
}

// paper x (solid / paper)^x, or (solid / paper)^x alone.
std::vector<double> FilmSpectrum(double exponent, bool relativeToPaper = false) {
    std::vector<double> values(31);
    for (size_t i = 0; i < 31; ++i) {
        // Exponent 1 gives the solid, 0 the bare paper, and larger exponents a darker film. At 700
        // nm the ratio is 0.12 / 0.90, so exponent 2 gives 0.90 x 0.0178 = 0.016.
        const double film = std::pow(kCyan[i] / kPaper[i], exponent);
        values[i] = relativeToPaper ? film : kPaper[i] * film;
    }
    return values;
}

// L*a*b* by the library's pure cube root (white 96.43, 100, 82.52).
LabValue LabOfXYZ(double X, double Y, double Z) {
    // There is no linear branch for dark colours: Y = 0 gives L* = -16 where the CIE formula gives
    // 0. Expected values near black depend on this.
    const double third = 0.3333333333333333;
    const double fx = std::pow(X / 96.43, third), fy = std::pow(Y * 0.01, third), fz = std::pow(Z / 82.52, third);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// L*a*b* of a spectrum (values in [0, 1]) through the exported XYZ.
LabValue LabOf(const std::vector<double>& spectrum) {
    double X = 0, Y = 0, Z = 0;
    VerdalDLL_SpectrumToXYZParam(ExactSpectrumText(spectrum).c_str(), kD50, k2Degree, &X, &Y, &Z);
    return LabOfXYZ(X, Y, Z);
}

// L*a*b* of a flat spectrum of any height: its XYZ is the perfect white's times the height.
LabValue LabOfFlat(double height) {
    // Scaling the white's XYZ replaces a call with the real spectrum, because the reader clamps
    // remissions to 1. The film at exponent -8.999 has a height of about 460 and would be read as
    // plain white.
    double X = 0, Y = 0, Z = 0;
    VerdalDLL_SpectrumToXYZParam(SpectrumText(Flat(1.0)).c_str(), kD50, k2Degree, &X, &Y, &Z);
    return LabOfXYZ(X * height, Y * height, Z * height);
}

// Straight-line distance in L*a*b*: two colours that differ by 3 in a and 4 in b are 5 apart.
double DeltaE76(const LabValue& p, const LabValue& q) {
    return std::sqrt((p.L - q.L) * (p.L - q.L) + (p.a - q.a) * (p.a - q.a) + (p.b - q.b) * (p.b - q.b));
}

// Expected differences take the two-decimal form of the answers, so the tests compare whole
// strings and need no tolerance.
std::string Fixed2(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", value);
    return buffer;
}

// One set of arguments for the three exports, with defaults that pass their checks, so a test
// changes only what it is about. The number in OUT_OF_RANGE_PARAMn is the position in these calls:
// 4 density kind, 5 illuminant, 6 observer, 7 filter set, 11 paper-relative.
struct Search {
    // SpectrumText writes six decimals, which is enough here because the table values have at most
    // three.
    std::string solid = SpectrumText(kCyan);
    std::string paper = SpectrumText(kPaper);
    int densityKind = kCyanChannel, illuminant = kD50, observer = k2Degree, filterSet = kStatusE;
    LabValue target{50, 0, 0};
    int paperRelative = 0;

    std::string DeltaE() const {
        return Text(VerdalDLL_BM_Expected_DeltaE(solid.c_str(), paper.c_str(), "{}", densityKind, illuminant, observer,
                                                 filterSet, target.L, target.a, target.b, paperRelative));
    }
    std::string Density() const {
        return Text(VerdalDLL_BestMatch(solid.c_str(), paper.c_str(), "{}", densityKind, illuminant, observer,
                                        filterSet, target.L, target.a, target.b, paperRelative));
    }
    // The number comes unrounded and has no room for a reason: a refused argument and a search
    // that gave up both read as 0.
    double DensityNumber() const {
        return VerdalDLL_BestMatchDbl(solid.c_str(), paper.c_str(), "{}", densityKind, illuminant, observer, filterSet,
                                      target.L, target.a, target.b, paperRelative);
    }
};

// Uses the same filter set and channel as the defaults of Search, so it gives the expected density
// only while a test leaves those two alone.
std::string RedDensity(const std::vector<double>& spectrum) {
    return Text(VerdalDLL_SpectrumTo_CMYKDensity(ExactSpectrumText(spectrum).c_str(), kStatusE, kCyanChannel));
}

TEST(BestMatch, TargetAtTheMeasuredSolidStopsOneStepPastIt) {
    Search search;
    search.target = LabOf(kCyan);
    // The difference at x = 1 is 0; the search stops on the rise at the second evaluation, on
    // the side where the difference is smaller (upward on a tie).
    const double below = DeltaE76(LabOf(FilmSpectrum(0.999)), search.target);
    const double above = DeltaE76(LabOf(FilmSpectrum(1.001)), search.target);
    const double exponent = above > below ? 0.999 : 1.001;
    EXPECT_EQ(search.DeltaE(), Fixed2(std::min(below, above)));
    // Shows that the answer belongs to the last film evaluated and not to the best one, whose
    // difference is 0 here.
    EXPECT_NE(search.DeltaE(), "0.00");
    EXPECT_EQ(search.Density(), RedDensity(FilmSpectrum(exponent)));
}

TEST(BestMatch, ARiseEndsTheSearchOneStepPastTheSmallestDifference) {
    Search search;
    // The exponent moves in steps of 0.001 from 1. It passes 1.500, where the difference is 0, and
    // the rise at 1.501 ends the search, so both answers describe 1.501.
    search.target = LabOf(FilmSpectrum(1.5));
    EXPECT_EQ(search.DeltaE(), Fixed2(DeltaE76(LabOf(FilmSpectrum(1.501)), search.target)));
    EXPECT_EQ(search.Density(), RedDensity(FilmSpectrum(1.501)));
    // The number is not rounded, so it may lie up to half a unit of the second decimal from the
    // text.
    EXPECT_NEAR(search.DensityNumber(), std::stod(search.Density()), 0.005);

    // The same search downward: the best film is at 0.700 and the rise comes at 0.699.
    search.target = LabOf(FilmSpectrum(0.7));
    EXPECT_EQ(search.DeltaE(), Fixed2(DeltaE76(LabOf(FilmSpectrum(0.699)), search.target)));
    EXPECT_EQ(search.Density(), RedDensity(FilmSpectrum(0.699)));
}

TEST(BestMatch, AFirstDifferenceAbove1000EndsTheSearchAtTheSolidAsMeasured) {
    Search search;
    // The solid's L* is below 100, so the first difference exceeds 1900 and no second film is
    // tried. Other tests use this target to get an answer at x = 1.
    search.target = {2000, 0, 0};
    EXPECT_EQ(search.DeltaE(), Fixed2(DeltaE76(LabOf(kCyan), search.target)));
    EXPECT_EQ(search.Density(), RedDensity(kCyan));
    search.densityKind = kSpectralKind;
    EXPECT_EQ(search.Density(), Text(VerdalDLL_SpectrumTo_SpectralDensity(SpectrumText(kCyan).c_str())));
    // Relative to the paper the density is that of solid / paper.
    search.densityKind = kCyanChannel;
    search.paperRelative = 1;
    // At exponent 1 the paper-relative film is solid / paper, for example 0.12 / 0.90 = 0.133 at
    // 700 nm.
    EXPECT_EQ(search.Density(), RedDensity(FilmSpectrum(1.0, true)));
}

TEST(BestMatch, ASearchThatNeverRisesGivesUpAfter10000EvaluationsWithDensity0) {
    // A grey film darkens steadily toward the target below black, or lightens toward one far
    // above white: the difference falls over the whole range of x.
    Search search;
    search.solid = SpectrumText(Flat(0.45));
    search.paper = SpectrumText(Flat(0.9));
    struct Case {
        // 10,000 evaluations starting at x = 1 make 9,999 steps of 0.001, so the last is 10.999
        // upward and -8.999 downward. Neither target is ever reached: black stays at L* = -16, and
        // the lightest film comes to about 880. The 999 also keeps the first difference, about
        // 926, below the 1000 that would end the search at once.
        LabValue target;
        double lastExponent;
    } cases[] = {{{-100, 0, 0}, 10.999}, {{999, 0, 0}, -8.999}};
    for (const auto& c : cases) {
        search.target = c.target;
        const LabValue last = LabOfFlat(0.9 * std::pow(0.5, c.lastExponent));
        // Giving up affects only the density: the difference is still that of the last film
        // evaluated.
        EXPECT_EQ(search.DeltaE(), Fixed2(DeltaE76(last, c.target))) << c.lastExponent;
        EXPECT_EQ(search.Density(), "0.00");
        EXPECT_EQ(search.DensityNumber(), 0.0);
    }
    // Solid equal to paper: every difference ties, and a tie never ends the search.
    search.solid = search.paper;
    search.target = {50, 0, 0};
    // With a ratio of 1 each exponent gives the paper itself, so the paper's own difference is
    // expected.
    EXPECT_EQ(search.DeltaE(), Fixed2(DeltaE76(LabOf(Flat(0.9)), search.target)));
    EXPECT_EQ(search.Density(), "0.00");
}

TEST(BestMatch, AZeroPaperValueLeavesNoFiniteDifferenceAndDensity0) {
    Search search;
    search.paper = "{}";  // all zeros: the ratio has no value
    // The two text exports differ here: the difference is written as null, while the density reads
    // like that of a search that gave up.
    EXPECT_EQ(search.DeltaE(), "null");
    EXPECT_EQ(search.Density(), "0.00");
    EXPECT_EQ(search.DensityNumber(), 0.0);
}

TEST(BestMatch, AFilmWithoutRemissionHasNoFiniteDensity) {
    Search search;
    search.solid = SpectrumText(Flat(0.0));
    search.target = {2000, 0, 0};  // ends at x = 1
    EXPECT_EQ(search.Density(), "null");
    // An infinite density passes through the number export as it is, while the text export writes
    // null for it.
    EXPECT_EQ(search.DensityNumber(), HUGE_VAL);
}

// Rows with two faults pin the order: solid, then paper, then the integers. Among these the
// illuminant comes before the observer, and the filter set (7) before the density kind (4), which
// comes before the paper-relative flag (11). Reordering the checks changes which reason a caller
// sees.
TEST(BestMatch, ChecksSpectraThenIntegerArgumentsInOrder) {
    std::string paperWithNull = SpectrumText(kPaper);
    // The text ends in "]}", so inserting two characters before the end makes the null element
    // number 32.
    paperWithNull.insert(paperWithNull.size() - 2, ",null");
    struct Case {
        const char* name;
        // A lambda without captures converts to this pointer. Each row changes a fresh Search, so
        // no change carries over to the next row.
        void (*change)(Search&);
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {"30 solid values", [](Search& s) { s.solid = SpectrumText(Flat(0.3, 30)); }, nullptr},
        {"29 solid values", [](Search& s) { s.solid = SpectrumText(Flat(0.3, 29)); }, "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {"empty solid", [](Search& s) { s.solid = R"({"values":[]})"; }, "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {"solid without values", [](Search& s) { s.solid = "abc"; }, nullptr},
        {"32nd paper number", [](Search& s) { s.paper = SpectrumText(Flat(0.9, 32)); },
         "JSON_OUT_OF_RANGE_ARRAY_PARAM2"},
        {"solid before paper",
         [](Search& s) { s.solid = "{\"values\":[]}", s.paper = "{\"values\":[]}", s.illuminant = 9; },
         "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {"paper before integers", [](Search& s) { s.paper = "{\"values\":[1]}", s.illuminant = 9; },
         "JSON_OUT_OF_RANGE_ARRAY_PARAM2"},
        {"illuminant 9, observer 5", [](Search& s) { s.illuminant = 9, s.observer = 5; }, "OUT_OF_RANGE_PARAM5"},
        {"illuminant -1", [](Search& s) { s.illuminant = -1; }, "OUT_OF_RANGE_PARAM5"},
        {"observer 5", [](Search& s) { s.observer = 5; }, "OUT_OF_RANGE_PARAM6"},
        {"filter set 2, kind 7", [](Search& s) { s.filterSet = 2, s.densityKind = 7; }, "OUT_OF_RANGE_PARAM7"},
        {"kind 5", [](Search& s) { s.densityKind = 5; }, "OUT_OF_RANGE_PARAM4"},
        {"kind -1, paper-relative 2", [](Search& s) { s.densityKind = -1, s.paperRelative = 2; },
         "OUT_OF_RANGE_PARAM4"},
        {"paper-relative 2", [](Search& s) { s.paperRelative = 2; }, "OUT_OF_RANGE_PARAM11"},
        {"observer 10", [](Search& s) { s.observer = 10; }, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Search search;
        search.target = {2000, 0, 0};  // ends at once
        c.change(search);
        if (c.reason) {
            // The difference export checks every argument too, also those it does not use.
            EXPECT_EQ(search.DeltaE(), ErrorText(c.reason));
            EXPECT_EQ(search.Density(), ErrorText(c.reason));
            EXPECT_EQ(search.DensityNumber(), 0.0);
        } else {
            // Accepted rows only have to be free of an error reason; their difference is not
            // compared.
            EXPECT_EQ(search.DeltaE().find("error"), std::string::npos);
        }
    }
    Search withNullAfter31;
    withNullAfter31.paper = paperWithNull;
    EXPECT_EQ(withNullAfter31.Density(), Search().Density());
}

}  // namespace
