#pragma once

#include "foundation/DateTime.h"

#include <bitset>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace mv {

/// A set of 8-bit characters (byte values).
using TCharSet = std::bitset<256>;

/// Small text, date, number and file routines. Texts are UTF-8; "8-bit texts" are bytes
/// in the system's code page (foundation/AnsiText.h).
class TStr {
public:
    TStr() = default;
    explicit TStr(std::string text) : FStr(std::move(text)) {}

    const std::string& Text() const { return FStr; }

    /// True when the text equals one element of `list` exactly.
    bool IsOneOf(std::span<const std::string> list) const;
    bool IsOneOf(std::initializer_list<std::string_view> list) const;
    /// True when the text begins with one non-empty element of `list` (case-sensitive).
    bool StartsWith(std::span<const std::string> list) const;
    bool StartsWith(std::initializer_list<std::string_view> list) const;
    /// True for "black", "cyan", "magenta" and "yellow" (lower case only).
    bool IsCMYK() const;
    /// The number in the text, with comma or point as decimal separator; `defaultValue` otherwise.
    double ToDoubleSafe(double defaultValue) const;
    /// The text with an initial ASCII letter a-z upper-cased.
    std::string Capitalize() const;
    /// Replaces the whole content of `filePath` with the text as UTF-8 (no byte-order mark).
    /// The replacement is atomic: on failure the earlier content stays.
    void WriteUnicodeSafe(const std::filesystem::path& filePath) const;

    /// The whole file as text: UTF-8 when valid, else 8-bit text up to the first zero byte.
    /// Throws std::runtime_error "Error reading file <path>: <cause>".
    static std::string ReadUnicodeSafe(const std::filesystem::path& filePath);
    /// The embedded data resource `name` (any letter case) without CR, LF and TAB.
    /// Throws EResNotFound when there is none.
    static std::string ReadTextResource(std::string_view name);
    /// yyyy-mm-ddThh:nn:ss, with ".zzz" milliseconds when `keepMS`; no conversion, no zone.
    static std::string GetISODate(TDate date, bool keepMS);
    /// An XML Schema date-time to the whole second, moved to UTC by its zone offset.
    /// Throws std::invalid_argument for a text that is not such a date-time.
    static TDate GetDateFromISO(std::string_view dateISO);
    /// A 12-hour time ("1:05:07 PM") to hh:nn:ss; other texts unchanged; "invalid-date" on failure.
    static std::string Ensure24HoursTime(std::string_view timeStr);
    /// A date text (yyyy-mm-dd... or m/d/yyyy) to "yyyy-mm-ddT"; empty for other texts.
    static std::string EnsureISODate(std::string_view dateStr);
    /// The locale's short date pattern upper-cased ("MM/DD/YY"); "YYYY" kept only when `longVersion`.
    static std::string GetDateFormat(bool longVersion);
    /// The locale's time pattern with "h" as "H"; "T" for a 12-hour locale.
    static std::string GetTimeFormat();
    /// `source` without its first XML declaration ("<?xml ... ?>" on one line).
    static std::string CleanXML(std::string_view source);
    /// An 8-bit number text with its last "," or "." as the program's decimal separator and
    /// only the digits before it kept.
    static std::string UnknownFloatFormatToFloatFormat(std::string_view str);
    static std::string ToBrannikFloatFormat(std::string_view str);
    /// The bytes of `str` that are in `whatToKeep`, in order.
    static std::string StrKeepChars(std::string_view str, const TCharSet& whatToKeep);

private:
    std::string FStr;
};

/// A text of exactly one character gets a leading "0"; any other text is returned unchanged.
std::string PadTwoDigits(std::string_view text);

}  // namespace mv
