// Tristimulus values of a remission spectrum.
#pragma once

#include "ColourTriples.h"
#include "spectral/RemissionSpectrum.h"

namespace verdal {

// Observer argument that selects the CIE 1931 2 degree observer; any other selects 10 degree.
inline constexpr int kObserver2Degree = 2;
inline constexpr int kObserver10Degree = 10;
inline constexpr int kIlluminantCount = 9;

// CIE 15 weighted sums at 5 nm (the spectrum interpolated linearly between its 10 nm
// values), normalised to Y = 100 for a perfect white. The illuminant index (0 to 8) is trusted.
XYZ SpectrumToXYZCore(const RemissionSpectrum& spectrum, int illuminant, int observer);

}  // namespace verdal
