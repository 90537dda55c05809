/*
 * Divides solid by paper once and then only raises that ratio to each exponent, so a long search
 * does not repeat the division.
 */
#include "bestmatch/InkFilmModel.h"

#include <cmath>
#include <cstddef>

namespace verdal {

InkFilmModel MakeInkFilmModel(const RemissionSpectrum& solid, const RemissionSpectrum& paper) {
    InkFilmModel model{paper, {}};
    for (std::size_t i = 0; i < kRemissionSamples; ++i) model.ratio[i] = solid[i] / paper[i];
    return model;
}

RemissionSpectrum FilmSpectrumAt(const InkFilmModel& model, double exponent, bool relativeToPaper) {
    RemissionSpectrum spectrum{};
    for (std::size_t i = 0; i < kRemissionSamples; ++i) {
        // A ratio of 0.25 at exponent 0.5 gives 0.5, which a paper value of 0.8 scales to 0.4.
        const double film = std::pow(model.ratio[i], exponent);
        spectrum[i] = relativeToPaper ? film : model.paper[i] * film;
    }
    return spectrum;
}

}  // namespace verdal
