// Conversions between XYZ, L*a*b*, LCh and linear RGB; each core keeps its own white.
#pragma once

#include "ColourTriples.h"

namespace verdal {

// XYZ to Lab with a pure cube root (no linear segment near black), white 96.43/100/82.52.
Lab XYZToLabCubeRoot(const XYZ& xyz);
// Lab to XYZ, CIE inverse, white D65 95.047/100/108.883.
XYZ LabToXYZD65(const Lab& lab);
// Lab to XYZ, CIE inverse, white D50 96.4219/100/82.52103.
XYZ LabToXYZD50(const Lab& lab);
// Lab to XYZ of a colour aim (tests on f against 0.206893), white 96.422/100/82.521.
XYZ AimLabToXYZ(const Lab& lab);
// Lab to LCh, h = arctan(b/a) in radians, the principal value (callers never pass a = 0).
LCh LabToLChRadians(const Lab& lab);
// Lab to LCh, h in degrees in [0, 360).
LCh LabToLChDegrees(const Lab& lab);
// XYZ to linear Adobe RGB (1998), 0 to 1 for colours inside the gamut.
RGB XYZToAdobeRGB(const XYZ& xyz);

}  // namespace verdal
