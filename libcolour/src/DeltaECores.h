// Colour differences of two Lab colours. Colour 1 is the reference of the weighted formulas.
#pragma once

#include "ColourTriples.h"

namespace verdal {

// CIE 1976 (CIE 15): Euclidean distance in L*a*b*.
double DeltaE76Core(const Lab& c1, const Lab& c2);
// CIE 1994 with the graphic-arts weights (kL = kC = kH = 1, SL = 1).
double DeltaE94Core(const Lab& c1, const Lab& c2);
// CIEDE2000 (CIE 142) with kL = kC = kH = 1.
double DeltaE2000Core(const Lab& c1, const Lab& c2);
// CMC(l:c) with lightness factor l and chroma factor c.
double DeltaECMCCore(const Lab& c1, const Lab& c2, double l, double c);

}  // namespace verdal
