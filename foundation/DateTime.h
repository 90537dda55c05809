#pragma once

#include <chrono>
#include <optional>

namespace mv {

/// A date-time as a day count: whole days since 30 December 1899 plus the time of day
/// as a fraction of a day. It carries no time zone; most values hold local time.
using TDate = double;

/// The parts of a date-time, the millisecond included.
struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

/// The date-time of `parts`; nothing when the date (years 1 to 9999) or the time does not exist.
std::optional<TDate> TryEncodeDateTime(const DateTimeParts& parts);

/// The date-time of `parts`; throws std::invalid_argument when it does not exist.
TDate EncodeDateTime(const DateTimeParts& parts);

/// The parts of a date-time, rounded to the millisecond.
DateTimeParts DecodeDateTime(TDate value);

/// A moment in local time.
TDate ToLocalDate(std::chrono::system_clock::time_point moment);

/// The local date and time now.
TDate NowLocal();

/// Today's local date at midnight.
TDate TodayLocal();

}  // namespace mv
