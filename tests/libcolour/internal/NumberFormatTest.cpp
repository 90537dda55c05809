/*
 * Compares the text of Fixed2 and Fixed4 with what snprintf gives for the same double, so ties,
 * signed zeros, infinities and NaN must match character for character. Hand-picked extremes come
 * first, then 20,000 rounds of random values from a fixed seed, which lets a failing value come up
 * again. A last test pins two literal texts that do not depend on snprintf.
 */
#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace verdal {
namespace {

std::string Printf(const char* format, double value) {
    // The longest value here, the largest double, has 309 digits before the point, so 512
    // characters leave room for decimals.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(NumberFormat, PrintsAsPrintfFixedDoes) {
    const double values[] = {0.0,      -0.0,      -0.001,
                             0.005,    0.015,     0.025,
                             1.005,    2.675,     1.125,
                             -1.125,   12.345,    99999.995,
                             1e22,     -1e300,    5e-324,
                             0.125,    0.375,     std::numeric_limits<double>::max(),
                             HUGE_VAL, -HUGE_VAL, std::numeric_limits<double>::quiet_NaN()};
    for (double v : values) {
        SCOPED_TRACE(v);
        EXPECT_EQ(Fixed2(v), Printf("%.2f", v));
        EXPECT_EQ(Fixed4(v), Printf("%.4f", v));
    }
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<double> range(-300, 300);
    for (int i = 0; i < 20000; ++i) {
        // Values on a grid of thousandths hit the halfway cases of two decimals.
        const double v = std::round(range(random) * 1000) / 1000;
        ASSERT_EQ(Fixed2(v), Printf("%.2f", v)) << v;
        const double w = range(random);
        ASSERT_EQ(Fixed4(w), Printf("%.4f", w)) << w;
    }
}

TEST(NumberFormat, TinyNegativeValuesKeepTheirSign) {
    EXPECT_EQ(Fixed2(-0.004), "-0.00");
    EXPECT_EQ(Fixed2(1.5), "1.50");
}

}  // namespace
}  // namespace verdal
