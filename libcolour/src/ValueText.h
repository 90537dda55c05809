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

// {"type":"<tag>","<n0>":v0,"<n1>":v1,"<n2>":v2} with two decimals (or null), no blanks.
std::string TripleValueObject(std::string_view tag, const char (&names)[4], double v0, double v1, double v2);

}  // namespace verdal
