// Densities and tristimulus values of remission spectra through the C exports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnswerText.h"
#include "VerdalDLL.h"

namespace {

using verdal_test::ErrorText;
using verdal_test::Flat;
using verdal_test::SpectrumText;
using verdal_test::Text;

// 0.05 ... 0.87 from 400 to 530 nm, 0.88 from 540 nm on: a yellow ink.
std::vector<double> YellowInk() {
    std::vector<double> values{0.05, 0.05, 0.06, 0.07, 0.08, 0.1, 0.15, 0.25, 0.4, 0.55, 0.7, 0.8, 0.85, 0.87};
    // The 14 listed values reach 530 nm in steps of 10 nm; resize fills the other 17 positions
    // with 0.88.
    values.resize(31, 0.88);
    return values;
}

std::string SpectralDensity(const std::string& spectrum) {
    return Text(VerdalDLL_SpectrumTo_SpectralDensity(spectrum.c_str()));
}

// The reason codes call the set parameter 3 and the channel parameter 4, one more than their
// positions in this call.
std::string FilterDensity(const std::string& spectrum, int set, int channel) {
    return Text(VerdalDLL_SpectrumTo_CMYKDensity(spectrum.c_str(), set, channel));
}

struct PerfectWhiteCase {
    int illuminant;
    int observer;
    const char* expected;
};

// With a remission of 1 at each wavelength nothing is weighted away, so the answer shows the table
// sums alone. A changed table entry or normalisation shows up here first.
TEST(SpectrumToXYZ, PerfectWhiteGivesTheSumsOfTheCieTables) {
    const PerfectWhiteCase cases[] = {
        {1, 2, R"({"type":"xyz","X":94.94,"Y":100.00,"Z":108.71})"},   // D65, 2 degree
        {1, 10, R"({"type":"xyz","X":94.75,"Y":100.00,"Z":107.23})"},  // D65, 10 degree
        {3, 2, R"({"type":"xyz","X":96.32,"Y":100.00,"Z":82.43})"},    // D50, 2 degree
        {0, 2, R"({"type":"xyz","X":109.68,"Y":100.00,"Z":35.57})"},   // A, 2 degree
    };
    const std::string white = SpectrumText(Flat(1.0));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "illuminant " << c.illuminant << " observer " << c.observer);
        EXPECT_EQ(Text(VerdalDLL_SpectrumToXYZ(white.c_str(), c.illuminant, c.observer)), c.expected);
    }
}

TEST(SpectrumToXYZ, EveryIlluminantGivesYOf100ForAPerfectWhite) {
    const std::string white = SpectrumText(Flat(1.0));
    // Indices 0 to 8 are the whole accepted range; 9 and -1 are refused in other tests.
    for (int illuminant = 0; illuminant <= 8; ++illuminant) {
        for (int observer : {2, 10}) {
            double x = 0, y = 0, z = 0;
            VerdalDLL_SpectrumToXYZParam(white.c_str(), illuminant, observer, &x, &y, &z);
            // The parameter export does not round, so the tolerance can be far tighter than the
            // two decimals of the text answer.
            EXPECT_NEAR(y, 100.0, 1e-9) << illuminant << "/" << observer;
        }
    }
}

// This export returns no reason text; 5 in all three outputs marks a refused call. Unreadable text
// is not refused: it counts as the all-zero spectrum and gives 0.
TEST(SpectrumToXYZParam, StoresUnroundedValuesOrFiveOnAFailedCheck) {
    const std::string white = SpectrumText(Flat(1.0));
    struct Case {
        std::string spectrum;
        int illuminant, observer;
        double x, y, z;
        double tolerance;
    } cases[] = {
        {white, 3, 2, 96.32, 100.0, 82.43, 0.005},
        {white, 3, 5, 5.0, 5.0, 5.0, 0.0},                        // observer neither 2 nor 10
        {white, 9, 2, 5.0, 5.0, 5.0, 0.0},                        // illuminant past the table
        {SpectrumText(Flat(1.0, 29)), 3, 2, 5.0, 5.0, 5.0, 0.0},  // too short
        {"abc", 3, 2, 0.0, 0.0, 0.0, 0.0},                        // no "values": all-zero spectrum
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spectrum.substr(0, 30));
        // Starting at -1, which no row expects, exposes an output that was never stored.
        double x = -1, y = -1, z = -1;
        VerdalDLL_SpectrumToXYZParam(c.spectrum.c_str(), c.illuminant, c.observer, &x, &y, &z);
        // A tolerance of 0 demands equality, for the marker 5 and the zeros; 0.005 allows for the
        // two-decimal rounding of the expected sums.
        EXPECT_NEAR(x, c.x, c.tolerance);
        EXPECT_NEAR(y, c.y, c.tolerance);
        EXPECT_NEAR(z, c.z, c.tolerance);
    }
    double x = 0, y = 0, z = 0;
    VerdalDLL_SpectrumToXYZParam(white.c_str(), 3, 2, &x, &y, &z);
    EXPECT_NE(x, 96.32);  // not rounded
}

// For a flat spectrum the filter weights cancel out, so each set and channel gives -log10(0.5) =
// 0.301. The yellow ink then tells sets and channels apart: it absorbs at the short wavelengths,
// so the blue channel reads high and differs most between the sets.
TEST(SpectralDensities, FlatHalfRemissionIsPoint30EverywhereAndYellowInkReadsThroughBlue) {
    const std::string half = SpectrumText(Flat(0.5));
    EXPECT_EQ(SpectralDensity(half), "0.30");
    for (int set : {0, 1})
        for (int channel = 0; channel < 4; ++channel) EXPECT_EQ(FilterDensity(half, set, channel), "0.30");

    const std::string yellow = SpectrumText(YellowInk());
    // channel: visual, red, green, blue
    const char* statusE[] = {"0.07", "0.06", "0.07", "0.92"};
    const char* statusT[] = {"0.07", "0.06", "0.07", "0.60"};
    for (int channel = 0; channel < 4; ++channel) {
        EXPECT_EQ(FilterDensity(yellow, 0, channel), statusE[channel]) << channel;
        EXPECT_EQ(FilterDensity(yellow, 1, channel), statusT[channel]) << channel;
    }
    // The spectral density follows the strongest absorption instead of a filter, so it exceeds
    // even the blue readings.
    EXPECT_EQ(SpectralDensity(yellow), "1.21");
}

TEST(SpectralDensities, PeakWindowIsCutAndRenormalisedAtTheEnds) {
    std::vector<double> low400 = Flat(0.5);
    // The dip alone would have density 2.00 and its surroundings have 0.30. An answer of 0.74
    // shows that the neighbours count too, although the window has values on one side only.
    low400[0] = 0.01;
    EXPECT_EQ(SpectralDensity(SpectrumText(low400)), "0.74");
    // The same dip at 700 nm, mirrored.
    std::vector<double> low700 = Flat(0.5);
    low700[30] = 0.01;
    // Equal answers at 400 and 700 nm show that both ends of the range are cut in the same way.
    EXPECT_EQ(SpectralDensity(SpectrumText(low700)), "0.74");
}

TEST(SpectralDensities, ADensityWithoutFiniteValueIsWrittenAsNull) {
    // A spectrum of zeros gives -log10(0), which is infinite, and the text answer has null for it.
    EXPECT_EQ(FilterDensity(SpectrumText(Flat(0.0)), 0, 3), "null");
    EXPECT_EQ(FilterDensity("{}", 1, 0), "null");  // no "values": the all-zero spectrum
    // Negative values are read as 0 yet count as given values.
    EXPECT_EQ(SpectralDensity(SpectrumText(Flat(-0.5))), "null");
    // Zero only where the red filter passes no light: finite.
    std::vector<double> blueless = Flat(0.5);
    blueless[0] = 0;
    // The zero at 400 nm has no weight in the red channel, so the other values decide and give
    // 0.30.
    EXPECT_EQ(FilterDensity(SpectrumText(blueless), 0, 1), "0.30");
}

TEST(ReadingSpectra, ValuesAreClampedAndNullsKeepTheirPosition) {
    // -log10(1) is minus zero, printed as printf prints it.
    EXPECT_EQ(FilterDensity(SpectrumText(Flat(1.5)), 0, 0), "-0.00");
    EXPECT_EQ(Text(VerdalDLL_SpectrumToXYZ(SpectrumText(Flat(1.5)).c_str(), 3, 2)),
              R"({"type":"xyz","X":96.32,"Y":100.00,"Z":82.43})");

    std::string withNull = R"({"values":[0.2,null,0.4)";
    std::string withZero = R"({"values":[0.2,0,0.4)";
    std::string shifted = R"({"values":[0.2,0.4)";
    // In the first two texts 0.4 stands at 420 nm; in the third it moves to 410 nm. The blue
    // channel is used because it responds to these short wavelengths.
    for (int i = 3; i < 31; ++i) withNull += ",0.3", withZero += ",0.3", shifted += ",0.3";
    // The third text has one element fewer so far, and the extra 0.3 brings it to 31 as well. The
    // comparison then depends on position and not on length.
    withNull += "]}", withZero += "]}", shifted += ",0.3]}";
    EXPECT_EQ(FilterDensity(withNull, 1, 3), FilterDensity(withZero, 1, 3));
    EXPECT_NE(FilterDensity(withNull, 1, 3), FilterDensity(shifted, 1, 3));
}

TEST(ReadingSpectra, ElementCountsDecideWhetherTheArrayIsAccepted) {
    const std::string refused = ErrorText("JSON_OUT_OF_RANGE_ARRAY_PARAM1");
    std::string nullsAfter31 = SpectrumText(Flat(0.5));
    // Gives 34 elements with 31 numbers, which is accepted, whereas a 32nd number is refused.
    nullsAfter31.insert(nullsAfter31.size() - 2, ",null,null,null");
    struct Case {
        std::string spectrum;
        bool accepted;
    } cases[] = {
        {SpectrumText(Flat(0.5, 29)), false},
        {R"({"values":[]})", false},
        {SpectrumText(Flat(0.5, 32)), false},
        {SpectrumText(Flat(0.5, 30)), true},  // the 700 nm value stays 0
        {nullsAfter31, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spectrum);
        const std::string answer = SpectralDensity(c.spectrum);
        if (c.accepted) EXPECT_NE(answer, refused);
        else EXPECT_EQ(answer, refused);
    }
    // 30 values: position 30 is 0, so a density through a filter that sees 700 nm is finite
    // while the spectral density peaks at the zero.
    EXPECT_EQ(SpectralDensity(SpectrumText(Flat(0.5, 30))), "null");
}

// The spectrum is checked before the integers, and the filter set before the channel, as the rows
// with two faults show. An all-zero spectrum is refused by the spectral density alone; the filter
// density and XYZ exports compute with it.
TEST(SpectralExports, ChecksRunInArgumentOrderWithTheirReasonCodes) {
    const std::string half = SpectrumText(Flat(0.5));
    const std::string tooLong = SpectrumText(Flat(0.5, 40));
    struct Case {
        // Each answer is copied into a string while the table is built, so the later calls cannot
        // change it.
        std::string answer;
        const char* reason;
    } cases[] = {
        {SpectralDensity(SpectrumText(Flat(0.0))), "JSON_ZEROVALUES_PARAM1"},
        {SpectralDensity(R"({"values":"abc"})"), "JSON_ZEROVALUES_PARAM1"},
        {SpectralDensity("{}"), "JSON_ZEROVALUES_PARAM1"},
        {SpectralDensity("abc"), "JSON_ZEROVALUES_PARAM1"},
        {SpectralDensity(tooLong), "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {FilterDensity(half, 2, 0), "OUT_OF_RANGE_PARAM3"},
        {FilterDensity(half, -1, 0), "OUT_OF_RANGE_PARAM3"},
        {FilterDensity(half, 0, 4), "OUT_OF_RANGE_PARAM4"},
        {FilterDensity(half, 2, 4), "OUT_OF_RANGE_PARAM3"},
        {FilterDensity(tooLong, 2, 0), "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {Text(VerdalDLL_SpectrumToXYZ(half.c_str(), 9, 2)), "OUT_OF_RANGE_PARAM3"},
        {Text(VerdalDLL_SpectrumToXYZ(half.c_str(), -1, 2)), "OUT_OF_RANGE_PARAM3"},
        {Text(VerdalDLL_SpectrumToXYZ(half.c_str(), 1, 5)), "OUT_OF_RANGE_PARAM4"},
        {Text(VerdalDLL_SpectrumToXYZ(tooLong.c_str(), 9, 5)), "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.answer, ErrorText(c.reason));
    // An empty object is accepted here and gives zeros, unlike in the spectral density rows above.
    EXPECT_EQ(Text(VerdalDLL_SpectrumToXYZ("{}", 1, 2)), R"({"type":"xyz","X":0.00,"Y":0.00,"Z":0.00})");
}

std::string SpectralDensityList(const std::string& list) {
    return Text(VerdalDLL_MultipleSpectrumTo_MultipleSpectralDensity(list.c_str()));
}

// Reasons appear as bare strings beside the densities, not as error objects. Null elements are
// skipped, so the second answer of the mixed row belongs to the third element. A root that is
// neither array nor object, or unreadable text, gives {} and no reason.
TEST(SpectrumLists, AnswerOneStringPerNonNullElement) {
    const std::string half = SpectrumText(Flat(0.5));
    struct Case {
        std::string list;
        const char* expected;
    } cases[] = {
        {"[]", "[]"},
        {"[null,null]", "[]"},
        {"5", "{}"},
        {R"("x")", "{}"},
        {"abc", "{}"},
        {"[" + half + ",null,{}]", R"(["0.30","JSON_ZEROVALUES_PARAM1"])"},
        {R"([{"values":[]}])", R"(["JSON_OUT_OF_RANGE_ARRAY_PARAM1"])"},
        {half, R"(["0.30"])"},  // an object root counts as a list of that spectrum
        // Every value is rounded to four decimals before it is read again.
        {"[" + SpectrumText(Flat(0.00004)) + "]", R"(["JSON_ZEROVALUES_PARAM1"])"},
    };
    for (const auto& c : cases) EXPECT_EQ(SpectralDensityList(c.list), c.expected) << c.list;
    // Read singly, the same spectrum is not rounded to 0 first: -log10(0.00004) = 4.398.
    EXPECT_EQ(SpectralDensity(SpectrumText(Flat(0.00004))), "4.40");
}

// The list exports treat a null differently from the single ones, where it keeps its position and
// reads as 0. Here the value for 450 nm moves to 440 nm, the later ones follow, and the 30 that
// remain are still accepted.
TEST(SpectrumLists, NullValuesAreLeftOutSoLaterValuesMoveForward) {
    std::vector<double> values(31);
    // The values rise from 0.20 to 0.80 without repeating, so a shift by one position changes the
    // spectrum. Two decimals also keep them unchanged by the list's rounding to four.
    for (int i = 0; i < 31; ++i) values[i] = 0.2 + 0.02 * i;
    std::string withNull = R"([{"values":[)";
    std::vector<double> moved;
    for (int i = 0; i < 31; ++i) {
        if (i) withNull += ',';
        if (i == 4) {
            withNull += "null";
            continue;
        }
        withNull += std::to_string(values[i]);
        moved.push_back(values[i]);
    }
    withNull += "]}]";
    // Expected is the single density of the 30 values already moved forward, which the single
    // reader takes as they stand.
    const std::string expected = FilterDensity(SpectrumText(moved), 0, 0);
    EXPECT_EQ(Text(VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity(withNull.c_str(), 0, 0)), "[\"" + expected + "\"]");
}

// The channel is checked anew for each entry, after its spectrum: the two good spectra report the
// bad channel 7, and the short one keeps its own reason.
TEST(SpectrumLists, FilterDensityListReportsArgumentErrorsInEveryAcceptableEntry) {
    const std::string half = SpectrumText(Flat(0.5));
    const std::string list = "[" + half + "," + half + R"(,{"values":[1]}])";
    EXPECT_EQ(Text(VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity(list.c_str(), 0, 7)),
              R"(["OUT_OF_RANGE_PARAM4","OUT_OF_RANGE_PARAM4","JSON_OUT_OF_RANGE_ARRAY_PARAM1"])");
    EXPECT_EQ(Text(VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity(list.c_str(), 1, 3)),
              R"(["0.30","0.30","JSON_OUT_OF_RANGE_ARRAY_PARAM1"])");
}

TEST(SpectrumLists, AnOversizeAnswerIsANullPointer) {
    // Each {} gives the entry "JSON_ZEROVALUES_PARAM1" of the spectral density (25 characters
    // with quotes and comma) and "null" of the filter density (7 characters).
    std::string list = "[";
    // With the last element this makes 15,001 entries, about 375,000 characters for the spectral
    // densities but only about 105,000 for the filter densities. The second answer therefore sets
    // how far the list could be shortened.
    for (int i = 0; i < 15000; ++i) list += "{},";
    list += "{}]";
    EXPECT_EQ(VerdalDLL_MultipleSpectrumTo_MultipleSpectralDensity(list.c_str()), nullptr);
    EXPECT_EQ(VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity(list.c_str(), 0, 0), nullptr);
}

}  // namespace
