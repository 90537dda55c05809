// Computed values in results. A value without a finite number (the density of a zero
// remission, a quotient by a zero paper value, a tone value with a Yule-Nielsen factor of 0)
// is written as the JSON literal null wherever its number would stand; inside the string
// entries of a list answer the entry is then the text null.
#pragma once

#include <string>
#include <string_view>

namespace verdal {

inline constexpr std::string_view kNoFiniteValue = "null";

// Appends value with the given count of decimals ("%.2f", "%.4f"), or null.
void AppendValue(std::string& out, double value, int decimals);

// value with two decimals, or null.
std::string ValueText2(double value);

}  // namespace verdal
