// Exports: colour differences of a list of measured/target pairs, one entry per pair.
#include <string>

#include "ColourText.h"
#include "DeltaEAnswer.h"
#include "ExportGuard.h"
#include "JsonReader.h"
#include "ListAnswer.h"
#include "MemberNumber.h"
#include "NumberFormat.h"
#include "ReasonCodes.h"
#include "VerdalDLL.h"

namespace verdal {

namespace {

// {"type":"lab","L":..,"a":..,"b":..} with each value printed with "%.2f", so that every value
// is rounded to two decimals before it is checked or used.
std::string LabTextOfColour(const JsonNode& colour) {
    const Lab lab = LabOfNode(&colour);
    std::string text = R"({"type":"lab","L":)";
    AppendFixed(text, lab.L, 2);
    text += R"(,"a":)";
    AppendFixed(text, lab.a, 2);
    text += R"(,"b":)";
    AppendFixed(text, lab.b, 2);
    text += '}';
    return text;
}

// The entry of one pair: the difference, or the reason code why there is none.
std::string PairEntry(DeltaEFormula formula, const JsonNode& pair) {
    const JsonNode& measured = JsonReader::Member(&pair, "labMeasured");
    const JsonNode& target = JsonReader::Member(&pair, "labTarget");
    if (measured.kind == JsonKind::Null || target.kind == JsonKind::Null) return std::string(kJsonMissingParam);
    double l = 0, c = 0;
    if (formula == DeltaEFormula::CMC) {
        l = MemberNumber(&pair, "factorLforDeltaECMC");
        c = MemberNumber(&pair, "factorCforDeltaECMC");
    }
    return EntryOfAnswer(DeltaEAnswer(formula, LabTextOfColour(measured), LabTextOfColour(target), l, c));
}

// ["entry","entry",...] over the non-null elements of an array text; "{}" for any other text.
std::string DeltaEListAnswer(DeltaEFormula formula, std::string_view text) {
    JsonTree tree = JsonReader::Parse(text);
    return ListAnswer(tree.Root(), [&](const JsonNode& pair) { return PairEntry(formula, pair); });
}

}  // namespace

}  // namespace verdal

using verdal::AnswerText;
using verdal::ArgumentText;
using verdal::DeltaEFormula;
using verdal::DeltaEListAnswer;

const char* VerdalDLL_MultipleDeltaE76(const char* pairs) noexcept {
    return AnswerText([&] { return DeltaEListAnswer(DeltaEFormula::CIE76, ArgumentText(pairs)); });
}

const char* VerdalDLL_MultipleDeltaE94(const char* pairs) noexcept {
    return AnswerText([&] { return DeltaEListAnswer(DeltaEFormula::CIE94, ArgumentText(pairs)); });
}

const char* VerdalDLL_MultipleDeltaE2000(const char* pairs) noexcept {
    return AnswerText([&] { return DeltaEListAnswer(DeltaEFormula::CIEDE2000, ArgumentText(pairs)); });
}

const char* VerdalDLL_MultipleDeltaE_CMC(const char* pairs) noexcept {
    return AnswerText([&] { return DeltaEListAnswer(DeltaEFormula::CMC, ArgumentText(pairs)); });
}
