#pragma once

#include <string>
#include <string_view>

namespace mv::detail {

/// A strftime date pattern ("%m/%d/%y") as a day-month-year pattern ("mm/dd/yy").
std::string DatePatternFromStrftime(std::string_view format);

/// A strftime time pattern as an hour-minute-second pattern ("%I:%M:%S %p" -> "hh:mm:ss AMPM");
/// `ampmFormat` stands for "%r".
std::string TimePatternFromStrftime(std::string_view format, std::string_view ampmFormat);

/// The user's locale's date (D_FMT) and time (T_FMT, T_FMT_AMPM) patterns, read afresh.
struct LocaleTimePatterns {
    std::string date, time, timeAmPm;
};
LocaleTimePatterns UserTimePatterns();

}  // namespace mv::detail
