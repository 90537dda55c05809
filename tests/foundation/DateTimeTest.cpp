/*
 * Checks the conversion between calendar parts and a day count held in a double, where whole days
 * count from 30 December 1899 and the fraction is the time of day. Encoding is compared with known
 * values, then decoding is applied to encoded parts to show that nothing is lost. Invalid parts
 * and the conversion of a system clock time to local time follow.
 */
#include "foundation/DateTime.h"

#include <gtest/gtest.h>

namespace {

TEST(DateTime, EncodesOnTheDayCountScale) {
    struct Case {
        mv::DateTimeParts parts;
        double expected;
    };
    // Before day zero the time of day still adds to the magnitude: 29 December 1899 is day -1, and
    // 06:00 is a quarter, which gives -1.25 and not -0.75.
    const Case cases[] = {{{1899, 12, 30, 0, 0, 0, 0}, 0.0},
                          {{1899, 12, 31, 12, 0, 0, 0}, 1.5},
                          {{1970, 1, 1, 0, 0, 0, 0}, 25569.0},
                          {{2000, 1, 1, 6, 0, 0, 0}, 36526.25},
                          {{1899, 12, 29, 6, 0, 0, 0}, -1.25}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(mv::EncodeDateTime(c.parts), c.expected) << c.expected;
}

TEST(DateTime, DecodeRoundTripsToTheMillisecond) {
    // The first and last supported years, a leap day and a negative day count are where rounding
    // or sign errors would show.
    const mv::DateTimeParts cases[] = {{2022, 1, 13, 10, 20, 30, 45},
                                       {1, 1, 1, 0, 0, 0, 0},
                                       {9999, 12, 31, 23, 59, 59, 999},
                                       {2024, 2, 29, 12, 0, 0, 1},
                                       {1899, 12, 29, 6, 0, 0, 0}};
    for (const auto& p : cases) {
        auto back = mv::DecodeDateTime(mv::EncodeDateTime(p));
        EXPECT_EQ(std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second, back.millisecond),
                  std::tie(p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond));
    }
}

TEST(DateTime, RejectsDatesAndTimesThatDoNotExist) {
    // 1900 divides by 100 but not by 400, so it has no 29 February; 2000 has one, as checked
    // below. Years 0 and 10000 lie just outside the range.
    const mv::DateTimeParts cases[] = {{2021, 2, 29, 0, 0, 0, 0}, {1900, 2, 29, 0, 0, 0, 0}, {2021, 0, 1, 0, 0, 0, 0},
                                       {0, 1, 1, 0, 0, 0, 0},     {2021, 1, 1, 24, 0, 0, 0}, {2021, 1, 1, 0, 60, 0, 0},
                                       {2021, 4, 31, 0, 0, 0, 0}, {10000, 1, 1, 0, 0, 0, 0}};
    for (const auto& p : cases) EXPECT_FALSE(mv::TryEncodeDateTime(p)) << p.year << "-" << p.month << "-" << p.day;
    EXPECT_THROW(mv::EncodeDateTime(cases[0]), std::invalid_argument);
    EXPECT_TRUE(mv::TryEncodeDateTime({2000, 2, 29, 0, 0, 0, 0}));
}

TEST(DateTime, LocalConversionFollowsTheTimeZone) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    EXPECT_DOUBLE_EQ(mv::ToLocalDate(std::chrono::system_clock::from_time_t(86400)), 25570.0);
    ::setenv("TZ", "EST5", 1);
    ::tzset();
    // In a POSIX zone text the number counts hours west of UTC, so EST5 is five hours behind and
    // the result falls on the previous day, about 25569.79.
    EXPECT_DOUBLE_EQ(mv::ToLocalDate(std::chrono::system_clock::from_time_t(86400)), 25570.0 - 5.0 / 24);
    ::unsetenv("TZ");
    ::tzset();
}

}  // namespace
