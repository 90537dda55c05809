// Moving a colour aim from its reference substrate to the substrate actually printed on.
#pragma once

#include "ColourTriples.h"

namespace verdal {

// Rescales each tristimulus channel of aim between a fixed black point (L 10) and the
// substrate, so that (X - Xk) / (X3 - Xk) = (X1 - Xk) / (X2 - Xk) for the measured
// substrate X3 and the substrate aim X2. A channel of the substrate aim equal to the black
// point's, or a corrected channel below 0, gives a component without a finite value.
Lab SubstrateCorrection(const Lab& aim, const Lab& substrateAim, const Lab& measuredSubstrate);

}  // namespace verdal
