// The constant tables against telling values of the published CIE and ISO 5-3 tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "tables/SpectralTables.h"

namespace {

using verdal::tables::FilterTable;
using verdal::tables::IlluminantTable;
using verdal::tables::ObserverTable;
using verdal::tables::PeakWeights;

// Index of a wavelength in the 5 nm rows.
constexpr std::size_t At5nm(int nm) { return static_cast<std::size_t>((nm - 400) / 5); }
// Index of a wavelength in the 10 nm rows.
constexpr std::size_t At10nm(int nm) { return static_cast<std::size_t>((nm - 400) / 10); }

constexpr std::size_t k10Degree = 0, k2Degree = 1;
constexpr std::size_t kXBar = 0, kYBar = 1, kZBar = 2;

TEST(SpectralTables, ObserversHoldTheCieValues) {
    struct Case {
        std::size_t set, function;
        int nm;
        double value;
    } cases[] = {
        {k2Degree, kXBar, 400, 0.01431},   {k2Degree, kYBar, 400, 0.000396}, {k2Degree, kZBar, 400, 0.06785},
        {k2Degree, kYBar, 555, 1.0},       {k10Degree, kXBar, 400, 0.01911}, {k10Degree, kYBar, 400, 0.002004},
        {k10Degree, kZBar, 400, 0.086011}, {k10Degree, kYBar, 555, 0.99911},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ObserverTable[c.set][c.function][At5nm(c.nm)], c.value) << c.set << "/" << c.function << "/" << c.nm;
    const auto& z2 = ObserverTable[k2Degree][kZBar];
    const auto& z10 = ObserverTable[k10Degree][kZBar];
    EXPECT_TRUE(std::all_of(z2.begin() + At5nm(650), z2.end(), [](double v) { return v == 0; }));
    EXPECT_NE(z2[At5nm(645)], 0);
    EXPECT_TRUE(std::all_of(z10.begin() + At5nm(560), z10.end(), [](double v) { return v == 0; }));
    EXPECT_NE(z10[At5nm(555)], 0);
}

TEST(SpectralTables, IlluminantsHoldTheCieValuesInIndexOrder) {
    enum { A, D65, C, D50, D55, D75, F2, F7, F11 };
    struct Case {
        int illuminant, nm;
        double value;
    } cases[] = {
        {A, 400, 14.708}, {A, 700, 198.261}, {A, 560, 100},      {D65, 400, 82.7549}, {D65, 560, 100},
        {C, 400, 63.3},   {C, 560, 105.3},   {D50, 400, 49.308}, {D55, 400, 60.949},  {D75, 400, 101.929},
        {F2, 405, 15.69}, {F7, 435, 44.14},  {F11, 545, 72.84},  {F11, 425, 3.33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IlluminantTable[c.illuminant][At5nm(c.nm)], c.value) << c.illuminant << "/" << c.nm;
}

TEST(SpectralTables, FilterWeightsPeakWhereIso53Does) {
    struct Case {
        std::size_t set, channel;
        int peakNm;
    } cases[] = {
        {0, 0, 570}, {0, 1, 600}, {0, 2, 530}, {0, 3, 440}, {1, 0, 570}, {1, 1, 600}, {1, 2, 530}, {1, 3, 460},
    };
    for (const auto& c : cases) {
        const auto& row = FilterTable[c.set][c.channel];
        EXPECT_EQ(std::max_element(row.begin(), row.end()) - row.begin(), static_cast<long>(At10nm(c.peakNm)))
            << c.set << "/" << c.channel;
        EXPECT_EQ(row[At10nm(c.peakNm)], 1.0);
    }
    // P = 0.000 gives 0.00001; where no P is listed the weight is 0.
    EXPECT_EQ(FilterTable[0][0][At10nm(400)], 0.00001);
    EXPECT_EQ(FilterTable[0][3][At10nm(530)], 0.00001);
    EXPECT_EQ(FilterTable[0][3][At10nm(550)], 0.0);
    EXPECT_EQ(FilterTable[1][1][At10nm(560)], 0.0);
    // Only blue differs between Status E and Status T.
    for (std::size_t channel = 0; channel < 3; ++channel) EXPECT_EQ(FilterTable[0][channel], FilterTable[1][channel]);
    EXPECT_NE(FilterTable[0][3], FilterTable[1][3]);
}

TEST(SpectralTables, PeakWeightsFallSymmetricallyAndSumTo6Point6987) {
    EXPECT_EQ(PeakWeights[10], 1.0);
    EXPECT_EQ(PeakWeights[11], 0.93239);
    EXPECT_EQ(PeakWeights[20], 0.00091);
    EXPECT_TRUE(std::equal(PeakWeights.begin(), PeakWeights.end(), PeakWeights.rbegin()));
    EXPECT_NEAR(std::accumulate(PeakWeights.begin(), PeakWeights.end(), 0.0), 6.6987, 1e-9);
}

}  // namespace
