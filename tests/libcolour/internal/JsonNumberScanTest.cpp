/*
 * Compares the hand-written number scan with the C library's strtoll and strtod. Reference builds
 * the expected result, ExpectSameScan compares it field by field with what ScanJsonNumber returns,
 * and two tests feed that comparison: a list of edge forms and 100,000 generated decimals. Values
 * must match exactly, not within a tolerance.
 */
#include "JsonNumberScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace verdal {
namespace {

// What strtol (base 0, saturated to 32 bits) and strtod make of text, as the reader defines it.
ScannedNumber Reference(const std::string& text) {
    ScannedNumber number;
    char* end = nullptr;
    // Base 0 takes 0x as hexadecimal and a leading 0 as octal. strtoll stops at the 64-bit limits,
    // so the clamp below still has to bring the value to 32 bits.
    const long long integer = std::strtoll(text.c_str(), &end, 0);
    number.end = end;
    // No digits were read, as for "-" or "-.5": end stays at the start and the other fields keep
    // their defaults.
    if (end == text.c_str()) return number;
    number.integer = static_cast<int32_t>(std::clamp<long long>(integer, INT32_MIN, INT32_MAX));
    number.real = number.integer;
    // The real is read again from the start, in decimal: "010.5" has integer 8 from octal 010 but
    // real 10.5. A hexadecimal "0x1e5" does not get here, because its e is a digit and the integer
    // scan takes it whole.
    if (*end == '.' || *end == 'e' || *end == 'E') {
        number.isReal = true;
        number.real = std::strtod(text.c_str(), &end);
        number.end = end;
    }
    return number;
}

void ExpectSameScan(const std::string& text) {
    const ScannedNumber actual = ScanJsonNumber(text.c_str());
    const ScannedNumber expected = Reference(text);
    ASSERT_EQ(actual.end - text.c_str(), expected.end - text.c_str()) << text;
    ASSERT_EQ(actual.isReal, expected.isReal) << text;
    ASSERT_EQ(actual.integer, expected.integer) << text;
    // -0.0 equals 0.0, so the sign needs its own check: "-0.0" keeps its minus, while "-0" gets
    // its real from the integer 0 and loses it.
    ASSERT_EQ(std::signbit(actual.real), std::signbit(expected.real)) << text;
    // NaN does not equal itself, so the comparison would fail even on agreement.
    if (!std::isnan(expected.real)) {
        ASSERT_EQ(actual.real, expected.real) << text;
    }
}

TEST(JsonNumberScan, ScansAsStrtolThenStrtod) {
    for (const char* text : {"0",
                             "-0",
                             "-0.0",
                             "7",
                             "50.5",
                             "1.",
                             "-.5",
                             "-",
                             "0x1F",
                             "0x",
                             "-0x10",
                             "010",
                             "08",
                             "010.5",
                             "00.5",
                             "0.5e3",
                             "1e",
                             "1e+2x",
                             "1E-2",
                             "2147483647",
                             "2147483648",
                             "-2147483648",
                             "-2147483649",
                             "99999999999.5",
                             "123456789012345.6",
                             "1234567890123456.7",
                             "0.1234567890123456789",
                             "9007199254740993",
                             "9007199254740993.0",
                             "1e999",
                             "-1e999",
                             "1e-400",
                             "4.9e-324",
                             "0x1.8p1",
                             "0x1e5",
                             "5,",
                             "5]",
                             "5.5.5",
                             "1.5e+-3",
                             "1e5-2",
                             "2.5e3e4",
                             "-7.25E+2,"}) {
        SCOPED_TRACE(text);
        ExpectSameScan(text);
    }
}

TEST(JsonNumberScan, ShortDecimalsMatchStrtodExactly) {
    // The fixed seed makes the same texts on each run, so a failure can be repeated.
    std::mt19937_64 random(7);
    // Up to 10 integer digits pass the 32-bit limit, and up to 27 digits in total pass what a
    // double holds exactly, so both saturation and rounding are exercised.
    std::uniform_int_distribution<int> digits(0, 9), integerLength(1, 10), decimalLength(0, 17), sign(0, 1);
    for (int i = 0; i < 100'000; ++i) {
        std::string text = sign(random) ? "-" : "";
        const int length = integerLength(random);
        // In a number of several digits the first one is drawn from 1 to 9, since a leading 0
        // would turn the integer scan to octal.
        for (int d = 0; d < length; ++d)
            text += static_cast<char>('0' + (d == 0 && length > 1 ? 1 + digits(random) % 9 : digits(random)));
        if (const int decimals = decimalLength(random)) {
            text += '.';
            for (int d = 0; d < decimals; ++d) text += static_cast<char>('0' + digits(random));
        }
        // The closing brace gives the scan a character to stop at, as in an object.
        text += '}';
        ExpectSameScan(text);
    }
}

}  // namespace
}  // namespace verdal
