/*
 * Checks the conversions between date values and texts, and the patterns that describe how a
 * locale writes dates and times. Most tests run a table of inputs against expected results, with
 * each input printed on failure. Texts that cannot be converted are treated differently by each
 * function: one throws, one answers a fixed marker, and one answers an empty text or today's date,
 * so the tables pin down which case leads where.
 */
#include "foundation/TStr.h"
#include "foundation/detail/LocalePatterns.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using mv::TStr;

// Parts left out are zero, so a bare date means midnight.
mv::TDate At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return mv::EncodeDateTime({y, mo, d, h, mi, s, ms});
}

TEST(TStrDates, GetISODateWritesLocalValueWithOptionalMilliseconds) {
    struct Case {
        mv::TDate date;
        bool keepMS;
        const char* expected;
    };
    // Milliseconds are padded to three digits, 45 giving .045, and are written even when zero if
    // they are asked for. Without the flag they are cut, not rounded.
    const Case cases[] = {{At(2022, 1, 13, 10, 20, 30, 45), false, "2022-01-13T10:20:30"},
                          {At(2022, 1, 13, 10, 20, 30, 45), true, "2022-01-13T10:20:30.045"},
                          {At(2022, 1, 13, 10, 20, 30, 0), true, "2022-01-13T10:20:30.000"},
                          {At(1899, 12, 30), false, "1899-12-30T00:00:00"},
                          {At(2024, 2, 29, 23, 59, 59, 999), true, "2024-02-29T23:59:59.999"},
                          {At(9999, 12, 31, 23, 59, 59), false, "9999-12-31T23:59:59"}};
    for (const auto& c : cases) EXPECT_EQ(TStr::GetISODate(c.date, c.keepMS), c.expected) << c.expected;
}

TEST(TStrDates, GetDateFromISOMovesZonedTimesToUtcAndDropsFractions) {
    struct Case {
        const char* text;
        mv::TDate expected;
    };
    // The offset is subtracted to reach UTC: 10:00 at +02:00 is 8:00, and 01:30 at -03:30 is 5:00.
    // This can change the day, as 00:30 at +01:00 falls on the evening before. A text without a
    // zone is taken as it stands, and hour 24 means midnight of the next day.
    const Case cases[] = {{"2021-05-06T10:00:00", At(2021, 5, 6, 10)},
                          {"2021-05-06T10:00:00Z", At(2021, 5, 6, 10)},
                          {"2021-05-06T10:00:00+02:00", At(2021, 5, 6, 8)},
                          {"2021-05-06T01:30:00-03:30", At(2021, 5, 6, 5)},
                          {"2021-05-06T00:30:00+01:00", At(2021, 5, 5, 23, 30)},
                          {"2021-05-06T10:00:00.987", At(2021, 5, 6, 10)},
                          {"2021-05-06", At(2021, 5, 6)},
                          {"2021-05-06T24:00:00", At(2021, 5, 7)}};
    // The values are floating-point numbers, so the zone arithmetic is compared with a small
    // tolerance.
    for (const auto& c : cases) EXPECT_NEAR(TStr::GetDateFromISO(c.text), c.expected, 1e-9) << c.text;
}

TEST(TStrDates, GetDateFromISORejectsTextsThatAreNoDateTime) {
    // Includes a month and a day that do not exist, the slash form and an offset without its full
    // digits.
    for (const char* text : {"", "2021-13-01T00:00:00", "2021-02-30", "6/5/2021", "2021-05-06T10:00:00+2", "x"})
        EXPECT_THROW(TStr::GetDateFromISO(text), std::invalid_argument) << text;
}

TEST(TStrDates, Ensure24HoursTimeConvertsTwelveHourTimes) {
    // PM adds 12 except to hour 12, so 1:05:07 becomes 13:05:07 and 12:30:00 stays. Each part is
    // padded to two digits. A marked time needs exactly three numeric parts, or the answer is
    // invalid-date; a text without a mark comes back unchanged.
    const std::pair<const char*, const char*> cases[] = {{"1:05:07 PM", "13:05:07"},
                                                         {"9:5:7 AM", "09:05:07"},
                                                         {"12:30:00 PM", "12:30:00"},
                                                         {"14:00", "14:00"},
                                                         {"1:05 PM", "invalid-date"},
                                                         {"x:05:07 PM", "invalid-date"},
                                                         {"11:59:59 PM", "23:59:59"},
                                                         {"12:00:00 AM", "12:00:00"},
                                                         {"", ""},
                                                         {"1:2:3:4 PM", "invalid-date"}};
    for (auto [input, expected] : cases) EXPECT_EQ(TStr::Ensure24HoursTime(input), expected) << input;
}

TEST(TStrDates, EnsureISODateNormalisesDashAndSlashDates) {
    // The answer is the date followed by T, with the time cut off. Slash dates are read month
    // first, so 5/6/2021 is the sixth of May. A text that does not split into three filled parts
    // at dashes or slashes gives an empty answer.
    const std::pair<const char*, const char*> cases[] = {{"2021-05-06T10:00:00", "2021-05-06T"},
                                                         {"5/6/2021", "2021-05-06T"},
                                                         {"12/31/1999", "1999-12-31T"},
                                                         {"2021.05.06", ""},
                                                         {"", ""},
                                                         {"2021-05-", ""},
                                                         {"1/2/3/4", ""}};
    for (auto [input, expected] : cases) EXPECT_EQ(TStr::EnsureISODate(input), expected) << input;
}

TEST(TStrDates, EnsureISODateFallsBackToTodayForDatesThatDoNotExist) {
    // Eleven characters hold the ten of the date and the T, the form that EnsureISODate answers.
    const std::string today = TStr::GetISODate(mv::NowLocal(), false).substr(0, 11);
    // Each text has three parts, so it passes the check on form and fails as a date. That leads to
    // today's date and not to the empty answer.
    for (const char* text : {"2/30/2021", "a/b/c", "13/1/2021"}) {
        std::string answer = TStr::EnsureISODate(text);
        // Around midnight the day may turn between both readings.
        if (answer != today) {
            EXPECT_EQ(answer, TStr::GetISODate(mv::NowLocal(), false).substr(0, 11)) << text;
        }
    }
}

TEST(LocalePatterns, StrftimeDatePatternsBecomeDayMonthYearPatterns) {
    // %F and %D are short forms that have to be expanded first. %e, the day without a leading
    // zero, becomes a single d, while %-m still gives two letters.
    const std::pair<const char*, const char*> cases[] = {{"%m/%d/%y", "mm/dd/yy"},
                                                         {"%d.%m.%Y", "dd.mm.yyyy"},
                                                         {"%F", "yyyy-mm-dd"},
                                                         {"%D", "mm/dd/yy"},
                                                         {"%e/%-m/%Y", "d/mm/yyyy"}};
    for (auto [input, expected] : cases) EXPECT_EQ(mv::detail::DatePatternFromStrftime(input), expected) << input;
}

TEST(LocalePatterns, StrftimeTimePatternsKeepTheTwelveHourMark) {
    EXPECT_EQ(mv::detail::TimePatternFromStrftime("%H:%M:%S", ""), "hh:mm:ss");
    // %r stands for the locale's own twelve-hour pattern, which is passed as the second argument
    // and translated in its place; %p becomes AMPM.
    EXPECT_EQ(mv::detail::TimePatternFromStrftime("%r", "%I:%M:%S %p"), "hh:mm:ss AMPM");
    EXPECT_EQ(mv::detail::TimePatternFromStrftime("%T", ""), "hh:mm:ss");
    // %k is the hour without a leading zero, hence the single h.
    EXPECT_EQ(mv::detail::TimePatternFromStrftime("%k.%M", ""), "h.mm");
}

TEST(TStrDates, LocalePatternsOfTheCLocale) {
    ::setenv("LC_ALL", "C", 1);
    // LC_ALL outranks the other locale variables, so the result does not depend on the machine's
    // settings. In the C locale both values of the flag give the same two-digit year.
    EXPECT_EQ(TStr::GetDateFormat(false), "MM/DD/YY");
    EXPECT_EQ(TStr::GetDateFormat(true), "MM/DD/YY");
    // Minutes are in small letters, which keeps them apart from the MM of the month.
    EXPECT_EQ(TStr::GetTimeFormat(), "HH:mm:ss");
    ::unsetenv("LC_ALL");
}

}  // namespace
