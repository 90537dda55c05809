// The answers of the single spectral exports, shared with their list forms.
#pragma once

#include <string>
#include <string_view>

#include "ColourTriples.h"

namespace verdal {

// "%.2f" of the spectral density at the absorption peak, or the error object.
std::string SpectralDensityAnswer(std::string_view spectrumText);

// "%.2f" of the filter density of one channel, or the error object.
std::string FilterDensityAnswer(std::string_view spectrumText, int filterSet, int channel);

// The tristimulus values of a spectrum, or the reason code of the first failed check.
struct SpectrumXYZOutcome {
    XYZ xyz;
    std::string_view reason;  // empty when the values were computed
};
SpectrumXYZOutcome SpectrumXYZ(std::string_view spectrumText, int illuminant, int observer);

}  // namespace verdal
