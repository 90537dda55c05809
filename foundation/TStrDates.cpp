/*
 * Converts date and time texts to and from TDate and derives display patterns from the user's
 * locale. GetDateFromISO is strict: ParseXmlDateTime walks the text with one shared position, and
 * any mismatch ends in an exception. The Ensure methods are lenient and answer with a text in
 * every case, splitting their input at separators and judging it by the number of parts. The
 * format methods translate strftime patterns into letter patterns.
 */
#include "foundation/TStr.h"

#include "foundation/AnsiText.h"
#include "foundation/detail/AsciiCase.h"
#include "foundation/detail/LocalePatterns.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

namespace mv {
namespace {

constexpr std::string_view kInvalidDate = "invalid-date";

/// Splits like a text list's delimited text: no parts for an empty text, and a separator at
/// the very end starts no further part.
std::vector<std::string> SplitLikeTextList(std::string_view text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        parts.emplace_back(text.substr(start, end - start));
        // Steps over the separator. "1:05:" gives two parts, while "1::05" gives three with an
        // empty one in the middle.
        start = end + 1;
    }
    return parts;
}

std::optional<int> ParseWholeNumber(std::string_view text) {
    int value = 0;
    const char* begin = text.data();
    // from_chars does not accept a leading plus sign, so it is stepped over here.
    if (!text.empty() && text.front() == '+') ++begin;
    auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // The whole text must be used up: "12x" gives no value, and neither does an empty text or a
    // number too large for int.
    if (ec != std::errc{} || end != text.data() + text.size() || begin == end) return std::nullopt;
    return value;
}

std::string Trim(std::string_view text) {
    auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string EraseFirst(std::string_view text, std::string_view what) {
    std::string out(text);
    if (auto pos = out.find(what); pos != std::string::npos) out.erase(pos, what.size());
    return out;
}

// Needs at least three parts; ConvertTwelveHourTime checks the count before calling.
std::string JoinPaddedTime(const std::vector<std::string>& parts) {
    return PadTwoDigits(parts[0]) + ":" + PadTwoDigits(parts[1]) + ":" + PadTwoDigits(parts[2]);
}

std::string ConvertTwelveHourTime(std::string_view timeStr) {
    const bool morning = timeStr.find("AM") != std::string_view::npos;
    auto parts = SplitLikeTextList(EraseFirst(timeStr, morning ? " AM" : " PM"), ':');
    if (parts.size() != 3) return std::string(kInvalidDate);
    if (!morning) {
        auto hour = ParseWholeNumber(parts[0]);
        if (!hour) return std::string(kInvalidDate);
        // Adds 12 only up to 11, so "1:05:07 PM" becomes 13:05:07 while 12 PM stays 12. Rewriting
        // the hour as a number also drops any leading zero, which the padding in JoinPaddedTime
        // puts back.
        parts[0] = std::to_string(*hour <= 11 ? *hour + 12 : *hour);
    }
    return Trim(JoinPaddedTime(parts));
}

/// Reads exactly `digits` decimal digits at `pos`.
std::optional<int> ReadDigits(std::string_view text, std::size_t& pos, std::size_t digits) {
    // Checked before any character is read, so the loop can't run past the end. `pos` moves only
    // when all digits were read.
    if (pos + digits > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += digits;
    return value;
}

// Steps past `c` when it is next; otherwise `pos` stays where it is, so a caller may treat the
// character as optional.
bool Expect(std::string_view text, std::size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

struct IsoDateTime {
    DateTimeParts parts;
    int offsetMinutes = 0;
    bool endOfDay = false;  // "24:00:00"
};

/// Reads an XML Schema date-time: yyyy-mm-dd[Thh:mm[:ss[.f...]]][Z|(+|-)hh:mm].
std::optional<IsoDateTime> ParseXmlDateTime(std::string_view text) {
    IsoDateTime result;
    std::size_t pos = 0;
    auto year = ReadDigits(text, pos, 4);
    if (!year || !Expect(text, pos, '-')) return std::nullopt;
    auto month = ReadDigits(text, pos, 2);
    if (!month || !Expect(text, pos, '-')) return std::nullopt;
    auto day = ReadDigits(text, pos, 2);
    if (!day) return std::nullopt;
    result.parts = {*year, *month, *day, 0, 0, 0, 0};
    if (pos < text.size() && (text[pos] == 'T' || text[pos] == 't')) {
        ++pos;
        auto hour = ReadDigits(text, pos, 2);
        if (!hour || !Expect(text, pos, ':')) return std::nullopt;
        auto minute = ReadDigits(text, pos, 2);
        if (!minute) return std::nullopt;
        // Seconds may be absent and then count as 0, but a colon after the minutes makes them
        // required.
        std::optional<int> second = 0;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            second = ReadDigits(text, pos, 2);
            if (!second) return std::nullopt;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                const std::size_t start = pos;
                while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
                // The fraction is read only to get past it, and its value is dropped. A point
                // without a digit after it is an error.
                if (pos == start) return std::nullopt;
            }
        }
        // Hour 24 is allowed only as exact midnight at the end of a day. It is stored as hour 0
        // plus a flag, and GetDateFromISO adds the day. Any other time with hour 24 keeps that
        // hour and is left to TryEncodeDateTime to judge.
        result.endOfDay = *hour == 24 && *minute == 0 && *second == 0;
        result.parts.hour = result.endOfDay ? 0 : *hour;
        result.parts.minute = *minute;
        result.parts.second = *second;
    }
    if (pos < text.size() && (text[pos] == 'Z' || text[pos] == 'z')) {
        ++pos;
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        const int sign = text[pos++] == '-' ? -1 : 1;
        auto hours = ReadDigits(text, pos, 2);
        if (!hours) return std::nullopt;
        // The result is ignored on purpose of the grammar here: "+05:30" and "+0530" are both
        // read.
        Expect(text, pos, ':');
        auto minutes = ReadDigits(text, pos, 2);
        if (!minutes || *hours > 14 || *minutes > 59) return std::nullopt;
        // "-05:30" gives -(5 * 60 + 30) = -330 minutes.
        result.offsetMinutes = sign * (*hours * 60 + *minutes);
    }
    // Leftover characters make the text invalid, so a correct beginning is not enough.
    if (pos != text.size()) return std::nullopt;
    return result;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    // Continues behind the inserted text, so a replacement that contains `from` is not replaced
    // again. `from` must not be empty.
    for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
}

}  // namespace

std::string TStr::GetISODate(TDate date, bool keepMS) {
    const DateTimeParts p = DecodeDateTime(date);
    char buffer[48];
    int length = std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                               p.minute, p.second);
    // Appends at the position where the first call stopped, overwriting its terminating zero.
    if (keepMS) length += std::snprintf(buffer + length, sizeof buffer - length, ".%03d", p.millisecond);
    return std::string(buffer, static_cast<std::size_t>(length));
}

TDate TStr::GetDateFromISO(std::string_view dateISO) {
    auto parsed = ParseXmlDateTime(dateISO);
    auto value = parsed ? TryEncodeDateTime(parsed->parts) : std::nullopt;
    if (!value) throw std::invalid_argument("'" + std::string(dateISO) + "' is not a valid date and time");
    TDate local = *value + (parsed->endOfDay ? 1.0 : 0.0);
    // A day is 1.0, so a minute is 1/1440. The offset is subtracted because local time runs ahead
    // of UTC by it: 10:00+02:00 takes off 120 minutes and gives 08:00.
    return local - parsed->offsetMinutes / 1440.0;
}

std::string TStr::Ensure24HoursTime(std::string_view timeStr) {
    // Only upper-case markers count; a text with "pm" passes through unchanged.
    if (timeStr.find("AM") == std::string_view::npos && timeStr.find("PM") == std::string_view::npos)
        return std::string(timeStr);
    return ConvertTwelveHourTime(timeStr);
}

std::string TStr::EnsureISODate(std::string_view dateStr) {
    // Three parts around dashes are enough here. The first ten characters are taken as they are,
    // without checking that they form a real date.
    if (SplitLikeTextList(dateStr, '-').size() == 3) return std::string(Utf8Prefix(dateStr, 10)) + "T";
    auto parts = SplitLikeTextList(dateStr, '/');
    if (parts.size() != 3) return {};
    auto month = ParseWholeNumber(parts[0]), day = ParseWholeNumber(parts[1]), year = ParseWholeNumber(parts[2]);
    std::optional<TDate> date;
    if (month && day && year) date = TryEncodeDateTime({*year, *month, *day, 0, 0, 0, 0});
    // Three parts that don't form a valid date, such as month 13, yield today's date instead of an
    // error. The 11 characters kept are the ten of the date and the "T".
    return GetISODate(date.value_or(NowLocal()), false).substr(0, 11);
}

std::string TStr::GetDateFormat(bool longVersion) {
    // Upper-casing comes first, because the replacement below looks for capital letters only.
    std::string pattern = detail::UpperAscii(detail::DatePatternFromStrftime(detail::UserTimePatterns().date));
    if (!longVersion) ReplaceAll(pattern, "YYYY", "YY");
    return pattern;
}

std::string TStr::GetTimeFormat() {
    auto patterns = detail::UserTimePatterns();
    std::string pattern = detail::TimePatternFromStrftime(patterns.time, patterns.timeAmPm);
    // Tested before "h" is exchanged; the marker shows that the locale's pattern uses a 12-hour
    // clock.
    if (pattern.find("AMPM") != std::string::npos) return "T";
    std::replace(pattern.begin(), pattern.end(), 'h', 'H');
    return pattern;
}

}  // namespace mv
