#pragma once

#include <cmath>

namespace mv {

/// Two decimals as every number of the CTP export is rounded: x * 100 to the nearest whole
/// number, ties to even, times 0.01 (so 0.125 gives 0.12 and 0.375 gives 0.38).
inline double Round2(double x) { return std::nearbyint(x * 100.0) * 0.01; }

}  // namespace mv
