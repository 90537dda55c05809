// The single colour-difference computation on two Lab texts, shared by the single and the
// list exports.
#pragma once

#include <string>
#include <string_view>

namespace verdal {

enum class DeltaEFormula { CIE76, CIE94, CIEDE2000, CMC };

// CMC factors that stand for 0: l = 2, c = 1.
inline constexpr double kDefaultCmcL = 2, kDefaultCmcC = 1;

// Lab check of text 1 (PARAM1 codes), then of text 2 (PARAM2 codes); the first failure answers
// the error object, otherwise the difference printed with "%.2f". l and c are used by CMC
// only, where 0 stands for the default factor.
std::string DeltaEAnswer(DeltaEFormula formula, std::string_view text1, std::string_view text2, double l = 0,
                         double c = 0);

}  // namespace verdal
