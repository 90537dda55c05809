/*
 * Turns two Lab texts into the text of their colour difference: both are read, both are
 * range-checked, and only then does the chosen formula run. The weights l and c reach the CMC
 * formula alone.
 */
#include "DeltaEAnswer.h"

#include "Answer.h"
#include "ColourText.h"
#include "DeltaECores.h"
#include "NumberFormat.h"
#include "RangeChecks.h"
#include "ValueText.h"

namespace verdal {

namespace {

double Difference(DeltaEFormula formula, const Lab& c1, const Lab& c2, double l, double c) {
    switch (formula) {
    case DeltaEFormula::CIE76:
        return DeltaE76Core(c1, c2);
    case DeltaEFormula::CIE94:
        return DeltaE94Core(c1, c2);
    case DeltaEFormula::CIEDE2000:
        return DeltaE2000Core(c1, c2);
    case DeltaEFormula::CMC:
        // A weight of 0 selects its default, each independently of the other; CMC divides by both
        // weights.
        return DeltaECMCCore(c1, c2, l == 0 ? kDefaultCmcL : l, c == 0 ? kDefaultCmcC : c);
    }
    return 0;
}

}  // namespace

std::string DeltaEAnswer(DeltaEFormula formula, std::string_view text1, std::string_view text2, double l, double c) {
    const Lab colour1 = ReadLabText(text1);
    const Lab colour2 = ReadLabText(text2);
    // When both colours fail, the reason for the first one is answered.
    if (auto reason = CheckLab(colour1, kLabParam1)) return ErrorObject(*reason);
    if (auto reason = CheckLab(colour2, kLabParam2)) return ErrorObject(*reason);
    return ValueText2(Difference(formula, colour1, colour2, l, c));
}

}  // namespace verdal
