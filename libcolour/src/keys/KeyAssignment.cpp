#include "keys/KeyAssignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace verdal {
namespace {

// Key of a left edge, cut toward zero. A position that is no number or lies beyond the
// range of key numbers (a key width of 0, huge widths) is outside the keys: 0.
int KeyOfLeftEdge(double edge, double keyWidth, int keys) {
    const double key = std::trunc(edge / keyWidth + 1.0);
    if (!(key <= keys)) return 0;
    if (key < static_cast<double>(std::numeric_limits<int>::min())) return 0;
    return static_cast<int>(key);
}

}  // namespace

KeyAssignment CentredBarKeys(int keys, double keyWidth, int patches, double patchWidth, bool reverse) {
    KeyAssignment assignment;
    if (patches <= 0) return assignment;
    assignment.reserve(static_cast<std::size_t>(patches));
    // Edges accumulate from patch to patch, as the bar is laid out.
    double edge = keys * keyWidth * 0.5 - patches * patchWidth * 0.5;
    for (int patch = 0; patch < patches; ++patch) {
        assignment.push_back(KeyOfLeftEdge(edge, keyWidth, keys));
        edge += patchWidth;
    }
    if (reverse) std::reverse(assignment.begin(), assignment.end());
    return assignment;
}

KeyAssignment ShiftedBarKeys(int keys, double keyWidth, int patches, double patchWidth, int firstKey, double shift) {
    KeyAssignment assignment;
    if (patches <= 0) return assignment;
    assignment.assign(static_cast<std::size_t>(patches), 0);
    // 64 bits: the key may step one past the largest int before the bound check ends the bar.
    std::int64_t key = firstKey == 0 ? 1 : firstKey;
    double boundary = keyWidth;
    const double shiftWidth = keyWidth * shift;
    const double halfPatch = patchWidth * 0.5;
    double rightEdge = patchWidth;
    for (auto& patchKey : assignment) {
        // The centre lies at or beyond the current key's right boundary.
        if (rightEdge - (boundary - shiftWidth) >= halfPatch) {
            ++key;
            boundary += keyWidth;
        }
        if (key > keys) break;
        patchKey = static_cast<int>(key);
        rightEdge += patchWidth;
    }
    return assignment;
}

}  // namespace verdal
