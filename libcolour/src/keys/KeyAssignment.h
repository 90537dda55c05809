// Which ink key of the press each patch of a colour bar lies in.
#pragma once

#include <vector>

namespace verdal {

// Key number per patch, 0 for a patch outside the keys.
using KeyAssignment = std::vector<int>;

// Bar centred on the keys; a patch takes the key of its left edge. Listed from the last
// patch to the first when reverse is set.
KeyAssignment CentredBarKeys(int keys, double keyWidth, int patches, double patchWidth, bool reverse);

// Bar starting at firstKey (0 means 1) on a key grid shifted by shift key widths; a patch
// moves on to the next key when its centre reaches the current key's right boundary.
KeyAssignment ShiftedBarKeys(int keys, double keyWidth, int patches, double patchWidth, int firstKey, double shift);

}  // namespace verdal
