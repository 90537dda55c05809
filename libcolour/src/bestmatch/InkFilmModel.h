// The spectrum of a solid printed with a relative ink film exponent x: paper x (solid /
// paper)^x, wavelength by wavelength (x = 1 is the solid as measured).
#pragma once

#include "spectral/RemissionSpectrum.h"

namespace verdal {

struct InkFilmModel {
    RemissionSpectrum paper;
    RemissionSpectrum ratio;  // solid / paper, computed once; no value where the paper is 0
};

InkFilmModel MakeInkFilmModel(const RemissionSpectrum& solid, const RemissionSpectrum& paper);

// paper x ratio^x, or ratio^x alone when relativeToPaper is set.
RemissionSpectrum FilmSpectrumAt(const InkFilmModel& model, double exponent, bool relativeToPaper);

}  // namespace verdal
