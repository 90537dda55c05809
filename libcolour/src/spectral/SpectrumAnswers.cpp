/*
 * Puts the argument checks in front of the density and tristimulus calculations and turns their
 * results into answers. Each function reads the spectrum first, returns the reason of the first
 * check that fails and calculates only when none did, because the calculations use their indices
 * without testing them.
 */
#include "spectral/SpectrumAnswers.h"

#include "Answer.h"
#include "ReasonCodes.h"
#include "ValueText.h"
#include "spectral/Densities.h"
#include "spectral/ReadRemissionSpectrum.h"
#include "spectral/SpectrumToXYZ.h"

namespace verdal {
namespace {

constexpr int kFilterSetCount = 2;
constexpr int kChannelCount = 4;

bool InRange(int value, int count) { return value >= 0 && value < count; }

}  // namespace

std::string SpectralDensityAnswer(std::string_view spectrumText) {
    const SpectrumReading reading = ReadRemissionSpectrum(spectrumText, kJsonOutOfRangeArrayParam1);
    if (reading.error) return ErrorObject(*reading.error);
    // Keeps a spectrum of nothing but zeros away from the logarithm, which would make its density
    // infinite.
    if (!reading.valuesIsArray || !reading.anyNonZero) return ErrorObject(kJsonZeroValuesParam1);
    return ValueText2(SpectralDensityAtPeak(reading.spectrum));
}

std::string FilterDensityAnswer(std::string_view spectrumText, int filterSet, int channel) {
    const SpectrumReading reading = ReadRemissionSpectrum(spectrumText, kJsonOutOfRangeArrayParam1);
    if (reading.error) return ErrorObject(*reading.error);
    // An array error is reported before a bad index, and filterSet before channel.
    if (!InRange(filterSet, kFilterSetCount)) return ErrorObject(kOutOfRangeParam3);
    if (!InRange(channel, kChannelCount)) return ErrorObject(kOutOfRangeParam4);
    return ValueText2(FilterDensity(reading.spectrum, filterSet, channel));
}

SpectrumXYZOutcome SpectrumXYZ(std::string_view spectrumText, int illuminant, int observer) {
    const SpectrumReading reading = ReadRemissionSpectrum(spectrumText, kJsonOutOfRangeArrayParam1);
    if (reading.error) return {{}, *reading.error};
    if (!InRange(illuminant, kIlluminantCount)) return {{}, kOutOfRangeParam3};
    // SpectrumToXYZCore would take any other number, such as 5, for the 10 degree observer, so it
    // is refused here.
    if (observer != kObserver2Degree && observer != kObserver10Degree) return {{}, kOutOfRangeParam4};
    return {SpectrumToXYZCore(reading.spectrum, illuminant, observer), {}};
}

}  // namespace verdal
