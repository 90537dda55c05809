// Numbers in results, printed as printf's "%.2f" and "%.4f" print them: fixed decimals,
// no exponent, a leading minus also for a tiny negative value ("-0.00").
#pragma once

#include <string>

namespace verdal {

// Appends value with the given count of decimals to out.
void AppendFixed(std::string& out, double value, int decimals);

// value with two decimals ("%.2f").
std::string Fixed2(double value);
// value with four decimals ("%.4f"), as spectral values are printed.
std::string Fixed4(double value);

}  // namespace verdal
