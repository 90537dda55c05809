// Export: a colour aim corrected for the measured substrate.
#include <string>
#include <string_view>

#include "Answer.h"
#include "ColourText.h"
#include "ExportGuard.h"
#include "RangeChecks.h"
#include "ValueText.h"
#include "VerdalDLL.h"
#include "aim/SubstrateCorrection.h"

namespace verdal {
namespace {

// Reads all three texts before checking them, then checks in argument order: if both the aim and
// the measured substrate are out of range, the answer carries a PARAM1 code.
std::string SubstrateCorrectedAimAnswer(std::string_view aimText, std::string_view substrateAimText,
                                        std::string_view measuredText) {
    const Lab aim = ReadLabText(aimText);
    const Lab substrateAim = ReadLabText(substrateAimText);
    const Lab measured = ReadLabText(measuredText);
    if (auto reason = CheckLab(aim, kLabParam1)) return ErrorObject(*reason);
    if (auto reason = CheckLab(substrateAim, kLabParam2)) return ErrorObject(*reason);
    if (auto reason = CheckLab(measured, kLabParam3)) return ErrorObject(*reason);
    // Arguments in range do not guarantee a finite result. A substrate aim of L 10, a 0, b 0
    // coincides with the black point, so the correction divides by zero and the components are
    // written as null.
    const Lab corrected = SubstrateCorrection(aim, substrateAim, measured);
    // The first "Lab" is the type tag, the second supplies the three one-letter keys.
    return TripleValueObject("Lab", "Lab", corrected.L, corrected.a, corrected.b);
}

}  // namespace
}  // namespace verdal

const char* VerdalDLL_SubstrateCorrectedColAim(const char* aimLab, const char* substrateAimLab,
                                               const char* measuredSubstrateLab) noexcept {
    return verdal::AnswerText([&] {
        return verdal::SubstrateCorrectedAimAnswer(verdal::ArgumentText(aimLab), verdal::ArgumentText(substrateAimLab),
                                                   verdal::ArgumentText(measuredSubstrateLab));
    });
}
