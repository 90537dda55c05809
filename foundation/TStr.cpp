/*
 * Compares, cleans and converts short texts, above all numbers whose decimal separator is unknown.
 * The list tests share two templates, so spans of strings and literal lists follow the same rules.
 * Number routines go by ProgramNumberFormat, which makes their results depend on the program's
 * current separator.
 */
#include "foundation/TStr.h"

#include "foundation/AnsiText.h"
#include "foundation/NumberFormat.h"
#include "foundation/detail/AsciiCase.h"

#include <algorithm>

namespace mv {
namespace {

constexpr double kNotANumber = -99999;

template <typename List>
bool EqualsOneOf(const std::string& text, const List& list) {
    return std::any_of(list.begin(), list.end(), [&](const auto& element) { return text == element; });
}

template <typename List>
bool BeginsWithOneOf(const std::string& text, const List& list) {
    return std::any_of(list.begin(), list.end(), [&](const auto& element) {
        std::string_view prefix(element);
        // Every text begins with an empty one, so a single empty element would otherwise make the
        // test true for all texts.
        return !prefix.empty() && std::string_view(text).starts_with(prefix);
    });
}

std::string ReplaceFirst(std::string text, char from, char to) {
    if (auto pos = text.find(from); pos != std::string::npos) text[pos] = to;
    return text;
}

double ReadNumberOr(const std::string& text, double fallback) {
    return ParseDecimal(text, ProgramNumberFormat()).value_or(fallback);
}

bool IsLineBreakBefore(std::string_view text, std::size_t from, std::size_t to) {
    return text.substr(from, to - from).find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

bool TStr::IsOneOf(std::span<const std::string> list) const { return EqualsOneOf(FStr, list); }
bool TStr::IsOneOf(std::initializer_list<std::string_view> list) const { return EqualsOneOf(FStr, list); }
bool TStr::StartsWith(std::span<const std::string> list) const { return BeginsWithOneOf(FStr, list); }
bool TStr::StartsWith(std::initializer_list<std::string_view> list) const { return BeginsWithOneOf(FStr, list); }

bool TStr::IsCMYK() const { return IsOneOf({"black", "cyan", "magenta", "yellow"}); }

double TStr::ToDoubleSafe(double defaultValue) const {
    // -99999 marks "not a number" in the first reading, so such a value is read twice.
    double value = ReadNumberOr(ReplaceFirst(FStr, ',', '.'), kNotANumber);
    if (value != kNotANumber) return value;
    return ReadNumberOr(ReplaceFirst(FStr, '.', ','), defaultValue);
}

std::string TStr::Capitalize() const {
    std::string out = FStr;
    if (!out.empty()) out[0] = detail::UpperAscii(out[0]);
    return out;
}

std::string TStr::CleanXML(std::string_view source) {
    for (std::size_t start = source.find("<?xml"); start != std::string_view::npos;
         start = source.find("<?xml", start + 1)) {
        const std::size_t afterTag = start + 5;
        // The blank or tab sets the declaration apart from longer names such as
        // "<?xml-stylesheet", which stay in the text.
        if (afterTag >= source.size() || (source[afterTag] != ' ' && source[afterTag] != '\t')) continue;
        const std::size_t close = source.find("?>", afterTag + 1);
        // A candidate that is unclosed or runs over a line break is skipped, and the search goes
        // on one character further.
        if (close == std::string_view::npos || IsLineBreakBefore(source, afterTag, close)) continue;
        return std::string(source.substr(0, start)) + std::string(source.substr(close + 2));
    }
    return std::string(source);
}

// The last separator is taken as the decimal one, whichever it is. With a decimal point,
// "1.234,56" becomes "1234.56", and "1,234" becomes "1.234" because a lone separator is never read
// as grouping. A text without separators comes back unchanged.
std::string TStr::UnknownFloatFormatToFloatFormat(std::string_view str) {
    const std::size_t last = str.find_last_of(",.");
    if (last == std::string_view::npos) return std::string(str);
    std::string out;
    for (char c : str.substr(0, last))
        if (c >= '0' && c <= '9') out += c;
    out += ProgramNumberFormat().decimalSeparator;
    out += str.substr(last + 1);
    return out;
}

std::string TStr::ToBrannikFloatFormat(std::string_view str) { return UnknownFloatFormatToFloatFormat(str); }

std::string TStr::StrKeepChars(std::string_view str, const TCharSet& whatToKeep) {
    std::string out;
    for (char c : str)
        if (whatToKeep.test(static_cast<unsigned char>(c))) out += c;
    return out;
}

std::string PadTwoDigits(std::string_view text) {
    // Counts characters rather than bytes, so a single non-ASCII character is padded as well.
    if (Utf8Length(text) == 1) return "0" + std::string(text);
    return std::string(text);
}

}  // namespace mv
