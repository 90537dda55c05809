// Exports: the best-match ink film search, answering the remaining colour difference or the
// solid's density at the film found.
#include <optional>
#include <string>
#include <string_view>

#include "Answer.h"
#include "ExportGuard.h"
#include "ReasonCodes.h"
#include "ValueText.h"
#include "VerdalDLL.h"
#include "bestmatch/BestMatchSearch.h"
#include "spectral/ReadRemissionSpectrum.h"
#include "spectral/SpectrumToXYZ.h"

namespace verdal {
namespace {

// The eleven arguments shared by the three exports, as the caller gave them.
struct BestMatchArguments {
    // Views, not copies: the struct must not outlive the texts they point to.
    std::string_view solidText, paperText;
    int densityKind, illuminant, observer, filterSet;
    double targetL, targetA, targetB;
    int paperRelative;
};

// FirstFailure fills this only after every check has passed, so its contents count only when no
// reason came back.
struct BestMatchRequest {
    RemissionSpectrum solid{}, paper{};
    BestMatchConditions conditions;
};

bool IsFlag(int value) { return value == 0 || value == 1; }

// Both spectra first, then the integer arguments; the first failure's reason code.
std::optional<std::string_view> FirstFailure(const BestMatchArguments& args, BestMatchRequest& request) {
    // The paper is read only after the solid succeeded, so when both are bad the solid's reason is
    // answered.
    const SpectrumReading solid = ReadRemissionSpectrum(args.solidText, kJsonOutOfRangeArrayParam1);
    if (solid.error) return solid.error;
    const SpectrumReading paper = ReadRemissionSpectrum(args.paperText, kJsonOutOfRangeArrayParam2);
    if (paper.error) return paper.error;
    // The integers are tested in the order 5, 6, 7, 4, 11, not by position: if illuminant and
    // densityKind are both out of range, the answer is OUT_OF_RANGE_PARAM5. Reordering these lines
    // changes which code a caller sees.
    if (args.illuminant < 0 || args.illuminant >= kIlluminantCount) return kOutOfRangeParam5;
    if (args.observer != kObserver2Degree && args.observer != kObserver10Degree) return kOutOfRangeParam6;
    if (!IsFlag(args.filterSet)) return kOutOfRangeParam7;
    // kSpectralDensityKind is the highest allowed kind, so 4 passes and 5 fails. The search
    // chooses its density by this number without testing it again.
    if (args.densityKind < 0 || args.densityKind > kSpectralDensityKind) return kOutOfRangeParam4;
    if (!IsFlag(args.paperRelative)) return kOutOfRangeParam11;
    request.solid = solid.spectrum;
    request.paper = paper.spectrum;
    // The values are matched to the members of BestMatchConditions by position. The first four are
    // all int, so swapping two of them would still compile.
    request.conditions = {args.densityKind,
                          args.illuminant,
                          args.observer,
                          args.filterSet,
                          {args.targetL, args.targetA, args.targetB},
                          args.paperRelative == 1};
    return std::nullopt;
}

// The core's value as text, or the error object of the first failed check.
template <class Core>
std::string BestMatchAnswer(const BestMatchArguments& args, Core core) {
    // core runs only on a request that passed the checks. A result that is not finite, such as a
    // colour difference that is no number, becomes the text null in ValueText2.
    BestMatchRequest request;
    if (auto reason = FirstFailure(args, request)) return ErrorObject(*reason);
    return ValueText2(core(request.solid, request.paper, request.conditions));
}

// A plain double has no room for a reason code, so a failed check gives 0, the same number the
// core answers when its search gives up.
double BestMatchDensity(const BestMatchArguments& args) {
    BestMatchRequest request;
    if (FirstFailure(args, request)) return 0.0;
    return BestMatchDensityCore(request.solid, request.paper, request.conditions);
}

}  // namespace
}  // namespace verdal

using verdal::ArgumentText;
using verdal::BestMatchArguments;

const char* VerdalDLL_BM_Expected_DeltaE(const char* solid, const char* paper, const char* lab, int32_t densityKind,
                                         int32_t illuminant, int32_t observer, int32_t filterSet, double L, double a,
                                         double b, int32_t paperRelative) noexcept {
    // The Lab text is accepted and not used: the target comes from L, a and b.
    const BestMatchArguments args{
        ArgumentText(solid), ArgumentText(paper), densityKind, illuminant, observer, filterSet, L, a, b, paperRelative};
    // This answers the difference at the last evaluation even when the search ran into its limit;
    // only the density core replaces that case by 0.
    return verdal::AnswerText([&] { return verdal::BestMatchAnswer(args, verdal::BestMatchExpectedDeltaECore); });
}

// Here too lab is not used. A search that gave up answers "0.00", not an error object.
const char* VerdalDLL_BestMatch(const char* solid, const char* paper, const char* lab, int32_t densityKind,
                                int32_t illuminant, int32_t observer, int32_t filterSet, double L, double a, double b,
                                int32_t paperRelative) noexcept {
    const BestMatchArguments args{
        ArgumentText(solid), ArgumentText(paper), densityKind, illuminant, observer, filterSet, L, a, b, paperRelative};
    return verdal::AnswerText([&] { return verdal::BestMatchAnswer(args, verdal::BestMatchDensityCore); });
}

// Runs the same core as VerdalDLL_BestMatch but returns the density unrounded, where the text
// export keeps two decimals.
double VerdalDLL_BestMatchDbl(const char* solid, const char* paper, const char* lab, int32_t densityKind,
                              int32_t illuminant, int32_t observer, int32_t filterSet, double L, double a, double b,
                              int32_t paperRelative) noexcept {
    const BestMatchArguments args{
        ArgumentText(solid), ArgumentText(paper), densityKind, illuminant, observer, filterSet, L, a, b, paperRelative};
    return verdal::GuardExport(0.0, [&] { return verdal::BestMatchDensity(args); });
}
