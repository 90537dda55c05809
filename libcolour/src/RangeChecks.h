// Range checks of Lab and XYZ arguments: both ends included, a value that is not finite fails,
// components tested in order, the first failure gives its reason code.
#pragma once

#include <optional>
#include <string_view>

#include "ColourTriples.h"
#include "ReasonCodes.h"

namespace verdal {

inline constexpr double kLabLMin = 0, kLabLMax = 100;
inline constexpr double kLabABLimit = 128;  // a and b lie in [-128, 128]
inline constexpr double kXYZMin = 0, kXYZMax = 100;

// L in [0, 100], then a, then b in [-128, 128].
std::optional<std::string_view> CheckLab(const Lab& lab, const LabReasons& reasons);

// X, then Y, then Z in [0, 100].
std::optional<std::string_view> CheckXYZ(const XYZ& xyz, const XYZReasons& reasons);

}  // namespace verdal
