// The solid (or paper patch) a tint is set against, chosen by patch number.
#pragma once

#include <cstdint>

#include "tonevalue/ToneValueRequest.h"

namespace verdal {

// The first patch of the list whose number is greater than the tint's, unless the patch
// before it in the list lies strictly nearer; the last patch when none is greater; null for
// an empty list. The list is taken in its own order.
const PatchRecord* NearestPatch(const PatchList& patches, int32_t tintPatch);

}  // namespace verdal
