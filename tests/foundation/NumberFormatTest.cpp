/*
 * Checks reading and writing numbers with explicit separators, the decimal one first and the
 * grouping one second, independent of the system's locale.
 */
#include "foundation/NumberFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(NumberFormat, ParseDecimalAcceptsOnlyTheGivenSeparator) {
    const mv::NumberFormat comma{",", "."};
    struct Case {
        const char* text;
        std::optional<double> expected;
    };
    // A digit may be missing on one side of the separator but not on both. Spaces are ignored
    // around the number, not inside it, and the grouping separator is refused too.
    const Case cases[] = {{"1,5", 1.5},        {"1.5", std::nullopt}, {"+2", 2},
                          {"-0,25", -0.25},    {",5", 0.5},           {"5,", 5},
                          {"1,5e2", 150},      {"1e", std::nullopt},  {"", std::nullopt},
                          {",", std::nullopt}, {"inf", std::nullopt}, {"1 000", std::nullopt},
                          {"  7  ", 7}};
    for (const auto& c : cases) EXPECT_EQ(mv::ParseDecimal(c.text, comma), c.expected) << c.text;
}

TEST(NumberFormat, FormatGroupedGroupsThousandsAndRounds) {
    const mv::NumberFormat us{".", ","}, de{",", "."};
    EXPECT_EQ(mv::FormatGrouped(1023, 0, us), "1,023");
    EXPECT_EQ(mv::FormatGrouped(1234567.891, 2, us), "1,234,567.89");
    EXPECT_EQ(mv::FormatGrouped(1234567.891, 2, de), "1.234.567,89");
    EXPECT_EQ(mv::FormatGrouped(-1500, 1, us), "-1,500.0");
    // Rounding comes before grouping: 999.996 becomes 1000.00, which then needs a separator.
    EXPECT_EQ(mv::FormatGrouped(999.996, 2, us), "1,000.00");
    EXPECT_EQ(mv::FormatGrouped(0, 0, us), "0");
}

}  // namespace
