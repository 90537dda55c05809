/*
 * Reads and writes decimal numbers with the separators of a given NumberFormat. Parsing first
 * rewrites the text into the plain form std::from_chars understands; formatting lets std::to_chars
 * write plain digits and then puts the separators in. Both work only from the format passed to
 * them, while one program-wide format, filled on first use, is kept behind a mutex.
 */
#include "foundation/NumberFormat.h"

#include <cctype>
#include <charconv>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace mv {
namespace {

// A function-local static is built on the first call, so the mutex is ready even for a caller that
// runs during static initialisation.
std::mutex& FormatMutex() {
    static std::mutex mutex;
    return mutex;
}

std::optional<NumberFormat>& ProgramFormatSlot() {
    static std::optional<NumberFormat> format;
    return format;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/// Rewrites `text` into the plain form "[-]digits[.digits][e[-]digits]"; empty when malformed.
std::string CanonicalNumber(std::string_view text, std::string_view separator) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    std::string out;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // A leading plus is dropped because std::from_chars does not accept one.
        if (text[i] == '-') out += '-';
        ++i;
    }
    std::size_t digits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) out += text[i];
    // An empty separator would match at any place and add a point the text does not have. With ","
    // the text "1,5e3" becomes "1.5e3".
    if (!separator.empty() && text.substr(i, separator.size()) == separator) {
        out += '.';
        for (i += separator.size(); i < text.size() && IsDigit(text[i]); ++i, ++digits) out += text[i];
    }
    // Digits on both sides of the separator count together, so ",5" passes but a lone sign or
    // separator does not.
    if (digits == 0) return {};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        out += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) out += text[i++];
        std::size_t exponentDigits = 0;
        for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) out += text[i];
        if (exponentDigits == 0) return {};
    }
    // Leftover text makes the whole number malformed: with the separator ",", "1.234,5" stops at
    // the point and gives an empty result.
    return i == text.size() ? out : std::string{};
}

std::string GroupThousands(std::string_view integerDigits, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < integerDigits.size(); ++i) {
        // For 1234567 the separator goes in at i = 1 and i = 4, where 6 and 3 digits remain; i > 0
        // keeps "123" from starting with one.
        if (i > 0 && (integerDigits.size() - i) % 3 == 0) out += separator;
        out += integerDigits[i];
    }
    return out;
}

}  // namespace

NumberFormat UserNumberFormat() {
    NumberFormat format{".", ""};
    if (locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0))) {
        // These texts belong to the locale object, so they are copied into the strings before
        // freelocale.
        format.decimalSeparator = nl_langinfo_l(RADIXCHAR, user);
        format.thousandSeparator = nl_langinfo_l(THOUSEP, user);
        freelocale(user);
    }
    if (format.decimalSeparator.empty()) format.decimalSeparator = ".";
    return format;
}

NumberFormat ProgramNumberFormat() {
    // UserNumberFormat takes no lock itself, so it can run under this one. Callers get a copy,
    // which a later SetProgramNumberFormat leaves alone.
    std::lock_guard lock(FormatMutex());
    auto& slot = ProgramFormatSlot();
    if (!slot) slot = UserNumberFormat();
    return *slot;
}

void SetProgramNumberFormat(NumberFormat format) {
    std::lock_guard lock(FormatMutex());
    ProgramFormatSlot() = std::move(format);
}

std::optional<double> ParseDecimal(std::string_view text, const NumberFormat& format) {
    std::string canonical = CanonicalNumber(text, format.decimalSeparator);
    if (canonical.empty()) return std::nullopt;
    double value = 0;
    auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
    // A value outside the range of double, such as "1e999", also ends here and gives nothing.
    if (ec != std::errc{} || end != canonical.data() + canonical.size()) return std::nullopt;
    return value;
}

std::string FormatGrouped(double value, int decimals, const NumberFormat& format) {
    // The largest double has 309 digits before the point, which with sign and point leaves room
    // for 89 decimals; a longer result comes back as an empty text.
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (ec != std::errc{}) return {};
    std::string_view plain(buffer, static_cast<std::size_t>(end - buffer));
    std::string sign;
    // The sign is taken off before grouping, else -123 would become "-,123".
    if (!plain.empty() && plain.front() == '-') {
        sign = "-";
        plain.remove_prefix(1);
    }
    auto point = plain.find('.');
    std::string out = sign + GroupThousands(plain.substr(0, point), format.thousandSeparator);
    if (point != std::string_view::npos) out += format.decimalSeparator + std::string(plain.substr(point + 1));
    return out;
}

}  // namespace mv
