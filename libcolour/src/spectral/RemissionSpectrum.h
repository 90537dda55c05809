// A remission spectrum as measured on a printed sheet.
#pragma once

#include <array>
#include <cstddef>

namespace verdal {

// Remissions at 400, 410, ..., 700 nm; position i holds 400 + 10 i nm.
inline constexpr std::size_t kRemissionSamples = 31;
using RemissionSpectrum = std::array<double, kRemissionSamples>;

}  // namespace verdal
