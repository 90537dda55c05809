/*
 * Converts between calendar parts and a day count held in a double. Encoding checks the parts,
 * counts the days in integers and adds the time as a fraction; decoding rounds to whole
 * milliseconds first and then splits them. Moments of the system clock are broken down by
 * localtime_r and pass through the same encoder.
 */
#include "foundation/DateTime.h"

#include <cmath>
#include <ctime>
#include <stdexcept>

namespace mv {
namespace {

constexpr long long kMsPerDay = 86'400'000;
// Day count of 1 January 1970 on the 1899-12-30 scale.
constexpr long long kUnixEpochDay = 25'569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's days_from_civil).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from 1 March, which puts the leap day last; January and February belong to
    // the year before.
    y -= m <= 2;
    // Subtracting 399 makes the division round down for negative years, so the year of the era
    // stays within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year from 1 March, starting at 0: 1 April gives (153 * 1 + 2) / 5 + 1 - 1 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil.
void CivilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out of the day number, so that dividing by 365 gives the year within the
    // era.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table; the encoder tests it before calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::optional<TDate> TryEncodeDateTime(const DateTimeParts& p) {
    if (p.year < 1 || p.year > 9999 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > DaysInMonth(p.year, p.month))
        return std::nullopt;
    if (p.hour < 0 || p.hour > 23 || p.minute < 0 || p.minute > 59 || p.second < 0 || p.second > 59 ||
        p.millisecond < 0 || p.millisecond > 999)
        return std::nullopt;
    const long long days =
        DaysFromCivil(p.year, static_cast<unsigned>(p.month), static_cast<unsigned>(p.day)) + kUnixEpochDay;
    const long long ms = ((p.hour * 60LL + p.minute) * 60 + p.second) * 1000 + p.millisecond;
    const double fraction = static_cast<double>(ms) / kMsPerDay;
    // Before the epoch day the fraction counts away from zero, as in the day-count scale.
    return days >= 0 ? days + fraction : days - fraction;
}

TDate EncodeDateTime(const DateTimeParts& parts) {
    if (auto value = TryEncodeDateTime(parts)) return *value;
    throw std::invalid_argument("Invalid date or time");
}

DateTimeParts DecodeDateTime(TDate value) {
    // Rounding the total, not the parts, lets a time a fraction of a millisecond before midnight
    // carry into the next day.
    const long long totalMs = std::llround(value * kMsPerDay);
    // Division cuts toward zero and the remainder drops its sign, which matches the encoder before
    // the epoch day: -1.25 gives day -1 at 6:00, that is 29 December 1899.
    long long days = totalMs / kMsPerDay;
    long long timeMs = std::llabs(totalMs % kMsPerDay);
    DateTimeParts parts;
    CivilFromDays(days - kUnixEpochDay, parts.year, parts.month, parts.day);
    parts.millisecond = static_cast<int>(timeMs % 1000);
    parts.second = static_cast<int>(timeMs / 1000 % 60);
    parts.minute = static_cast<int>(timeMs / 60'000 % 60);
    parts.hour = static_cast<int>(timeMs / 3'600'000);
    return parts;
}

TDate ToLocalDate(std::chrono::system_clock::time_point moment) {
    using namespace std::chrono;
    const auto ms = duration_cast<milliseconds>(moment.time_since_epoch()).count();
    long long seconds = ms / 1000;
    long long milliseconds = ms % 1000;
    // Before 1970 the remainder may be negative: -1 ms becomes second -1 and 999 ms.
    if (milliseconds < 0) {
        milliseconds += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_sec may be 60 in a leap second, which the encoder would refuse.
    DateTimeParts parts{local.tm_year + 1900,
                        local.tm_mon + 1,
                        local.tm_mday,
                        local.tm_hour,
                        local.tm_min,
                        std::min(local.tm_sec, 59),
                        static_cast<int>(milliseconds)};
    // A local year outside 1 to 9999 gives 0.0, which reads as midnight of 30 December 1899.
    return TryEncodeDateTime(parts).value_or(0.0);
}

TDate NowLocal() { return ToLocalDate(std::chrono::system_clock::now()); }

TDate TodayLocal() { return std::trunc(NowLocal()); }

}  // namespace mv
