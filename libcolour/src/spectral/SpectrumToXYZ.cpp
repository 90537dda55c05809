/*
 * Calculates X, Y and Z by refining the spectrum to 5 nm steps and summing it against the
 * illuminant and three observer curves in one pass. The y curve is used twice, for Y and for the
 * norm that scales all three sums.
 */
#include "spectral/SpectrumToXYZ.h"

#include <cstddef>

#include "tables/SpectralTables.h"

namespace verdal {
namespace {

constexpr std::size_t kSet10Degree = 0;
constexpr std::size_t kSet2Degree = 1;

tables::Row5nm InterpolateTo5nm(const RemissionSpectrum& spectrum) {
    tables::Row5nm fine{};
    // Measured values take the even positions and means the odd ones: 0.4 at 400 nm and 0.6 at 410
    // nm give 0.5 at 405 nm, in fine[1].
    for (std::size_t i = 0; i < kRemissionSamples; ++i) fine[2 * i] = spectrum[i];
    for (std::size_t i = 0; i + 1 < kRemissionSamples; ++i) fine[2 * i + 1] = (spectrum[i] + spectrum[i + 1]) * 0.5;
    return fine;
}

}  // namespace

XYZ SpectrumToXYZCore(const RemissionSpectrum& spectrum, int illuminant, int observer) {
    const tables::Row5nm remission = InterpolateTo5nm(spectrum);
    const tables::Row5nm& power = tables::IlluminantTable[illuminant];
    const auto& cmf = tables::ObserverTable[observer == kObserver2Degree ? kSet2Degree : kSet10Degree];
    const tables::Row5nm& xBar = cmf[0];
    const tables::Row5nm& yBar = cmf[1];
    const tables::Row5nm& zBar = cmf[2];

    double norm = 0.0;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    for (std::size_t j = 0; j < tables::kSamples5nm; ++j) {
        const double stimulus = remission[j] * power[j];
        // The norm leaves the remission out, so a spectrum of all ones has y equal to norm and Y =
        // 100.
        norm += yBar[j] * power[j];
        x += xBar[j] * stimulus;
        y += yBar[j] * stimulus;
        z += zBar[j] * stimulus;
    }
    return {100.0 * x / norm, 100.0 * y / norm, 100.0 * z / norm};
}

}  // namespace verdal
