// Exports: the difference of two Lab texts by one formula.
#include "DeltaEAnswer.h"
#include "ExportGuard.h"
#include "VerdalDLL.h"

using verdal::AnswerText;
using verdal::ArgumentText;
using verdal::DeltaEAnswer;
using verdal::DeltaEFormula;

// The arguments are converted inside the lambda, so an exception from any step ends as a null
// answer instead of leaving a noexcept function.
const char* VerdalDLL_DeltaE76(const char* lab1, const char* lab2) noexcept {
    return AnswerText([&] { return DeltaEAnswer(DeltaEFormula::CIE76, ArgumentText(lab1), ArgumentText(lab2)); });
}

const char* VerdalDLL_DeltaE94(const char* lab1, const char* lab2) noexcept {
    return AnswerText([&] { return DeltaEAnswer(DeltaEFormula::CIE94, ArgumentText(lab1), ArgumentText(lab2)); });
}

const char* VerdalDLL_DeltaE2000(const char* lab1, const char* lab2) noexcept {
    return AnswerText([&] { return DeltaEAnswer(DeltaEFormula::CIEDE2000, ArgumentText(lab1), ArgumentText(lab2)); });
}

// The other exports here leave both factors at their default of 0; this one passes the caller's
// values on unchanged, a 0 included.
const char* VerdalDLL_DeltaE_CMC(const char* lab1, const char* lab2, double l, double c) noexcept {
    return AnswerText([&] { return DeltaEAnswer(DeltaEFormula::CMC, ArgumentText(lab1), ArgumentText(lab2), l, c); });
}
