// Optical densities of a remission spectrum.
#pragma once

#include "spectral/RemissionSpectrum.h"

namespace verdal {

// ISO 5-3 filter density; filterSet 0 Status E, 1 Status T; channel 0 visual, 1 red,
// 2 green, 3 blue. The indices are trusted. A spectrum that is 0 wherever the filter
// passes light gives +infinity.
double FilterDensity(const RemissionSpectrum& spectrum, int filterSet, int channel);

// Density at the absorption peak, averaged over +-100 nm with the peak weights.
// A remission of 0 at the peak gives +infinity.
double SpectralDensityAtPeak(const RemissionSpectrum& spectrum);

}  // namespace verdal
