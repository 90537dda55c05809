#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mv {

/// Decimal and thousands separators of number texts.
struct NumberFormat {
    std::string decimalSeparator = ".";
    std::string thousandSeparator = ",";
};

/// The number format of the current user's locale, read afresh.
NumberFormat UserNumberFormat();

/// The program's number format: the user's, as captured on first use, unless set.
NumberFormat ProgramNumberFormat();

/// Replaces the program's number format (at start-up, or by tests).
void SetProgramNumberFormat(NumberFormat format);

/// Reads a decimal number written with `format`'s decimal separator (blanks around it, a sign
/// and an exponent allowed, no thousands separators); nothing when the text is not a number.
std::optional<double> ParseDecimal(std::string_view text, const NumberFormat& format);

/// `value` with `decimals` fixed decimals, grouped by thousands, in `format`.
std::string FormatGrouped(double value, int decimals, const NumberFormat& format);

}  // namespace mv
