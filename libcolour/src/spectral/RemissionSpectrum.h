// A remission spectrum as measured on a printed sheet.
#pragma once

#include <array>
#include <cstddef>

namespace verdal {

// Remissions at 400, 410, ..., 700 nm; position i holds 400 + 10 i nm.
inline constexpr std::size_t kRemissionSamples = 31;
using RemissionSpectrum = std::array<double, kRemissionSamples>;

// Shortest list of remissions a reader accepts: the 700 nm value may be left out.
inline constexpr std::size_t kLeastSpectrumElements = kRemissionSamples - 1;

}  // namespace verdal
