// Angles of the colour formulas, which work in radians.
#pragma once

namespace verdal {

inline constexpr double kPi = 3.141592653589793;

// degrees * pi * (1/180).
constexpr double DegToRad(double degrees) { return degrees * kPi * (1.0 / 180.0); }
// radians * 180 / pi.
constexpr double RadToDeg(double radians) { return radians * 180.0 / kPi; }

}  // namespace verdal
