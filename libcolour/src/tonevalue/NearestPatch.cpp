/*
 * Finds the reference patch for a tint in one walk that stops at the first greater patch number.
 */
#include "tonevalue/NearestPatch.h"

namespace verdal {

const PatchRecord* NearestPatch(const PatchList& patches, int32_t tintPatch) {
    if (patches.empty()) return nullptr;
    for (std::size_t i = 0; i < patches.size(); ++i) {
        if (patches[i].patch <= tintPatch) continue;
        if (i == 0) return &patches[0];
        // 64 bits: patch numbers may span the whole 32-bit range.
        const int64_t toPrevious = int64_t{tintPatch} - patches[i - 1].patch;
        const int64_t toFound = int64_t{patches[i].patch} - tintPatch;
        // With patches 10 and 20, tint 14 takes 10 (4 against 6); tint 15 is a tie and takes 20.
        return toPrevious < toFound ? &patches[i - 1] : &patches[i];
    }
    return &patches.back();
}

}  // namespace verdal
