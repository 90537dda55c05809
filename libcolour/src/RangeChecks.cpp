/*
 * Tests the components one after another and returns at the first failure, so a colour with
 * several bad components reports only the earliest; nullopt means that all three passed.
 */
#include "RangeChecks.h"

namespace verdal {

namespace {

// Both ends included; NaN and infinite values fail.
bool Within(double value, double low, double high) { return value >= low && value <= high; }

}  // namespace

std::optional<std::string_view> CheckLab(const Lab& lab, const LabReasons& reasons) {
    if (!Within(lab.L, kLabLMin, kLabLMax)) return reasons.l;
    // For a = 128 and b = -129, a passes because the limit itself is allowed, and the answer is
    // reasons.b.
    if (!Within(lab.a, -kLabABLimit, kLabABLimit)) return reasons.a;
    if (!Within(lab.b, -kLabABLimit, kLabABLimit)) return reasons.b;
    return std::nullopt;
}

std::optional<std::string_view> CheckXYZ(const XYZ& xyz, const XYZReasons& reasons) {
    if (!Within(xyz.X, kXYZMin, kXYZMax)) return reasons.x;
    if (!Within(xyz.Y, kXYZMin, kXYZMax)) return reasons.y;
    if (!Within(xyz.Z, kXYZMin, kXYZMax)) return reasons.z;
    return std::nullopt;
}

}  // namespace verdal
