#include "JsonNumberScan.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <locale.h>

namespace verdal {

namespace {

bool IsDigitOfBase(char c, int base) {
    if (base == 16) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (base == 8) return c >= '0' && c <= '7';
    return c >= '0' && c <= '9';
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c - 'A' + 10;
}

// An integer scanned as strtol scans with base 0, saturated to the 32-bit range.
struct ScannedInteger {
    int32_t value = 0;
    const char* end = nullptr;  // equals the start when nothing could be scanned
};

ScannedInteger ScanInteger(const char* start) {
    const char* s = start;
    const bool negative = *s == '-';
    if (negative) ++s;
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X') && IsDigitOfBase(s[2], 16)) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        base = 8;
    }
    if (!IsDigitOfBase(*s, base)) return {0, start};
    constexpr uint64_t kSaturated = uint64_t{1} << 32;  // beyond either end of the range
    uint64_t magnitude = 0;
    for (; IsDigitOfBase(*s, base); ++s) {
        magnitude = magnitude * base + DigitValue(*s);
        if (magnitude > kSaturated) magnitude = kSaturated;
    }
    constexpr uint64_t kMaxPositive = std::numeric_limits<int32_t>::max();
    int64_t value = negative ? -static_cast<int64_t>(std::min(magnitude, kMaxPositive + 1))
                             : static_cast<int64_t>(std::min(magnitude, kMaxPositive));
    return {static_cast<int32_t>(value), s};
}

locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// The end of the run of characters that a decimal real can be made of. The scan stops there, not
// at the end of the text, so that reading many numbers stays linear in the length of the text.
const char* DecimalRealExtent(const char* s) {
    while ((*s >= '0' && *s <= '9') || *s == '.' || *s == 'e' || *s == 'E' || *s == '+' || *s == '-') ++s;
    return s;
}

// A real scanned as strtod scans it (in the C locale); overflow gives an infinite value.
double ScanReal(const char* start, const char** end) {
    const char* s = start + (*start == '-' ? 1 : 0);
    const bool hexadecimal = s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    if (!hexadecimal) {
        double value = 0;
        auto [ptr, error] = std::from_chars(start, DecimalRealExtent(start), value);
        if (error == std::errc{}) {
            *end = ptr;
            return value;
        }
    }
    char* stop = nullptr;
    double value = strtod_l(start, &stop, CLocale());
    *end = stop;
    return value;
}

constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr uint64_t kLargestExactMantissa = uint64_t{1} << 53;

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The common short decimal ("-12.3456", "50"): digits that fit a double's mantissa exactly,
// divided by an exact power of ten, which rounds correctly, as strtod does. Answers false for
// every other form (octal, hexadecimal, exponent, long mantissas), which the general scan takes.
bool ScanShortDecimal(const char* start, ScannedNumber& number) {
    const char* s = start;
    const bool negative = *s == '-';
    if (negative) ++s;
    if (!IsDecimalDigit(*s)) return false;
    if (s[0] == '0' && (IsDecimalDigit(s[1]) || s[1] == 'x' || s[1] == 'X')) return false;
    uint64_t mantissa = 0;
    int digits = 0;
    for (; IsDecimalDigit(*s); ++s, ++digits) mantissa = mantissa * 10 + (*s - '0');
    if (digits > 10) return false;  // the integer scan may saturate
    const int64_t integerPart = negative ? -static_cast<int64_t>(mantissa) : static_cast<int64_t>(mantissa);
    if (integerPart > std::numeric_limits<int32_t>::max() || integerPart < std::numeric_limits<int32_t>::min())
        return false;
    number.integer = static_cast<int32_t>(integerPart);
    int decimals = 0;
    if (*s == '.') {
        number.isReal = true;
        for (++s; IsDecimalDigit(*s); ++s, ++decimals, ++digits) mantissa = mantissa * 10 + (*s - '0');
    }
    if (*s == 'e' || *s == 'E' || digits > 15 || mantissa > kLargestExactMantissa) return false;
    if (number.isReal) {
        const double magnitude = static_cast<double>(mantissa) / kExactPowersOfTen[decimals];
        number.real = negative ? -magnitude : magnitude;
    } else {
        number.real = number.integer;
    }
    number.end = s;
    return true;
}

}  // namespace

ScannedNumber ScanJsonNumber(const char* start) {
    ScannedNumber number;
    if (ScanShortDecimal(start, number)) return number;
    number = ScannedNumber{};
    const ScannedInteger integer = ScanInteger(start);
    number.end = integer.end;
    if (integer.end == start) return number;
    number.integer = integer.value;
    const char behind = *integer.end;
    if (behind == '.' || behind == 'e' || behind == 'E') {
        number.isReal = true;
        number.real = ScanReal(start, &number.end);
    } else {
        number.real = integer.value;
    }
    return number;
}

}  // namespace verdal
