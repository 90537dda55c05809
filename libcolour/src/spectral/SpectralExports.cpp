// Exports: densities and tristimulus values of one spectrum or of a list of spectra.
#include "Answer.h"
#include "ExportGuard.h"
#include "ValueText.h"
#include "VerdalDLL.h"
#include "spectral/SpectrumAnswers.h"
#include "spectral/SpectrumListAnswer.h"

namespace verdal {
namespace {

// What the XYZ-filling export stores when a check fails.
constexpr double kFailedXYZValue = 5.0;

// An empty reason is the sign of success, so it is tested before outcome.xyz is used.
std::string SpectrumXYZAnswer(std::string_view spectrumText, int illuminant, int observer) {
    const SpectrumXYZOutcome outcome = SpectrumXYZ(spectrumText, illuminant, observer);
    if (!outcome.reason.empty()) return ErrorObject(outcome.reason);
    return TripleValueObject("xyz", "XYZ", outcome.xyz.X, outcome.xyz.Y, outcome.xyz.Z);
}

}  // namespace
}  // namespace verdal

using verdal::AnswerText;
using verdal::ArgumentText;

const char* VerdalDLL_SpectrumTo_SpectralDensity(const char* spectrum) noexcept {
    return AnswerText([&] { return verdal::SpectralDensityAnswer(ArgumentText(spectrum)); });
}

const char* VerdalDLL_SpectrumTo_CMYKDensity(const char* spectrum, int32_t filterSet, int32_t channel) noexcept {
    return AnswerText([&] { return verdal::FilterDensityAnswer(ArgumentText(spectrum), filterSet, channel); });
}

// The single-spectrum answer is itself the callback, so every spectrum of the list meets the same
// checks as in the single export.
const char* VerdalDLL_MultipleSpectrumTo_MultipleSpectralDensity(const char* spectra) noexcept {
    return AnswerText([&] { return verdal::SpectrumListAnswer(ArgumentText(spectra), verdal::SpectralDensityAnswer); });
}

const char* VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity(const char* spectra, int32_t filterSet,
                                                             int32_t channel) noexcept {
    return AnswerText([&] {
        // Carries filterSet and channel into each call. They are checked anew for each spectrum,
        // after its array, so one bad index shows up as a reason code per entry and not as one
        // error for the whole list.
        return verdal::SpectrumListAnswer(ArgumentText(spectra), [&](std::string_view spectrum) {
            return verdal::FilterDensityAnswer(spectrum, filterSet, channel);
        });
    });
}

const char* VerdalDLL_SpectrumToXYZ(const char* spectrum, int32_t illuminant, int32_t observer) noexcept {
    return AnswerText([&] { return verdal::SpectrumXYZAnswer(ArgumentText(spectrum), illuminant, observer); });
}

void VerdalDLL_SpectrumToXYZParam(const char* spectrum, int32_t illuminant, int32_t observer, double* x, double* y,
                                  double* z) noexcept {
    // Filled before the guarded work and overwritten only on success, so a failed check leaves 5,
    // 5, 5 and never a mixture of old and new values.
    verdal::XYZ xyz{verdal::kFailedXYZValue, verdal::kFailedXYZValue, verdal::kFailedXYZValue};
    verdal::GuardExport(0, [&] {
        const verdal::SpectrumXYZOutcome outcome = verdal::SpectrumXYZ(ArgumentText(spectrum), illuminant, observer);
        if (outcome.reason.empty()) xyz = outcome.xyz;
        // The guard's result is not used; the values leave the lambda through xyz, which is
        // captured by reference.
        return 0;
    });
    // Each pointer is tested on its own, so a caller may pass null for the values it does not
    // want. The writes stand after the guard because they must also happen when a check has
    // failed.
    if (x) *x = xyz.X;
    if (y) *y = xyz.Y;
    if (z) *z = xyz.Z;
}
