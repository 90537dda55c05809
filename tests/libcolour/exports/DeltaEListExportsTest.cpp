/*
 * Pins the list exports, which take a JSON array of measured and target colours and answer an
 * array of quoted texts. A bad element puts its reason in its own entry and leaves the others
 * alone, while a root that is no array answers {}. The tests also cover how values are rounded
 * before the checks, the CMC factors of each element, and a list too long to answer.
 */
#include <gtest/gtest.h>

#include <string>

#include "ExportCall.h"
#include "VerdalDLL.h"

namespace {

// labMeasured takes the place of the first colour, which matters for the weighted formulas:
// DeltaE94 gives 4.12 this way round and would give about 4.02 the other way.
TEST(DeltaETextExports, AnswerOneQuotedEntryPerPair) {
    const char* pair = R"({"labMeasured":{"L":50,"a":10,"b":10},"labTarget":{"L":53,"a":14,"b":10}})";
    const std::string two = std::string("[") + pair + "," + pair + "]";
    ExpectTextAnswers({
        {"76", VerdalDLL_MultipleDeltaE76, (std::string("[") + pair + "]").c_str(), R"(["5.00"])"},
        {"94", VerdalDLL_MultipleDeltaE94, two.c_str(), R"(["4.12","4.12"])"},
        {"2000", VerdalDLL_MultipleDeltaE2000, two.c_str(), R"(["4.57","4.57"])"},
        {"CMC defaults to 2:1", VerdalDLL_MultipleDeltaE_CMC, two.c_str(), R"(["4.89","4.89"])"},
    });
}

// A colour that is missing or null yields JSON_MISSING_PARAM, but one that is present and no
// object, such as 7, reads as black: against L = 30 that is 30.00.
TEST(DeltaETextExports, EntriesCarryTheReasonAndTheListGoesOn) {
    ExpectTextAnswers({
        {"missing target", VerdalDLL_MultipleDeltaE76,
         R"([{"labMeasured":{"L":50}},{"labMeasured":{"L":50},"labTarget":null},{"labMeasured":{"L":50},"labTarget":{"L":40}}])",
         R"(["JSON_MISSING_PARAM","JSON_MISSING_PARAM","10.00"])"},
        {"element no object", VerdalDLL_MultipleDeltaE76, R"([42,"x",[1]])",
         R"(["JSON_MISSING_PARAM","JSON_MISSING_PARAM","JSON_MISSING_PARAM"])"},
        {"target out of range", VerdalDLL_MultipleDeltaE76,
         R"([{"labMeasured":{"L":50},"labTarget":{"L":50,"a":300}}])", R"(["OUT_OF_RANGE_a_PARAM2"])"},
        {"measured checked first", VerdalDLL_MultipleDeltaE76,
         R"([{"labMeasured":{"L":120},"labTarget":{"L":50,"a":300}}])", R"(["OUT_OF_RANGE_L_PARAM1"])"},
        {"empty colour is black", VerdalDLL_MultipleDeltaE76, R"([{"labMeasured":{},"labTarget":{"L":30}}])",
         R"(["30.00"])"},
        {"missing a reads 0", VerdalDLL_MultipleDeltaE76,
         R"([{"labMeasured":{"L":50,"b":0},"labTarget":{"L":50,"a":3,"b":4}}])", R"(["5.00"])"},
        {"colour no object", VerdalDLL_MultipleDeltaE76, R"([{"labMeasured":7,"labTarget":{"L":30}}])", R"(["30.00"])"},
    });
}

// 100.004 becomes 100.00 and passes the limit of 100. An infinite L makes the colour black here,
// where the single exports answer a range error.
TEST(DeltaETextExports, RoundsValuesToTwoDecimalsBeforeTheChecks) {
    ExpectTextAnswers({
        {"100.004 passes", VerdalDLL_MultipleDeltaE76, R"([{"labMeasured":{"L":100.004},"labTarget":{"L":100}}])",
         R"(["0.00"])"},
        {"-0.004 passes", VerdalDLL_MultipleDeltaE76, R"([{"labMeasured":{"L":-0.004},"labTarget":{"L":0}}])",
         R"(["0.00"])"},
        {"infinite colour reads as black", VerdalDLL_MultipleDeltaE76,
         R"([{"labMeasured":{"L":1e999},"labTarget":{"L":30}}])", R"(["30.00"])"},
    });
    // The single export checks the value unrounded, so the same 100.004 is refused.
    EXPECT_EQ(ResultText(VerdalDLL_DeltaE76(R"({"L":100.004})", R"({"L":100})")),
              R"({"type":"error","reason":"OUT_OF_RANGE_L_PARAM1"})");
}

// Factors do not carry over: the second element has none and goes back to 2:1, giving 4.89 after
// 5.45.
TEST(DeltaETextExports, CmcFactorsBelongToTheirOwnElement) {
    ExpectTextAnswers({
        {"1:1 then defaults", VerdalDLL_MultipleDeltaE_CMC,
         R"([{"labMeasured":{"L":50,"a":10,"b":10},"labTarget":{"L":53,"a":14,"b":10},"factorLforDeltaECMC":1,"factorCforDeltaECMC":1},)"
         R"({"labMeasured":{"L":50,"a":10,"b":10},"labTarget":{"L":53,"a":14,"b":10}}])",
         R"(["5.45","4.89"])"},
        {"zero factors are defaults", VerdalDLL_MultipleDeltaE_CMC,
         R"([{"labMeasured":{"L":50,"a":10,"b":10},"labTarget":{"L":53,"a":14,"b":10},"factorLforDeltaECMC":0,"factorCforDeltaECMC":0}])",
         R"(["4.89"])"},
    });
}

TEST(DeltaETextExports, AnswerEmptyListOrStartText) {
    // Null elements are skipped without an entry, unlike the 42 or "x" of the test above, so
    // entries can be fewer than elements and their positions may shift.
    for (TextExport call : {VerdalDLL_MultipleDeltaE76, VerdalDLL_MultipleDeltaE94, VerdalDLL_MultipleDeltaE2000,
                            VerdalDLL_MultipleDeltaE_CMC}) {
        ExpectTextAnswers({
            {"empty array", call, "[]", "[]"},
            {"nulls only", call, "[null,null]", "[]"},
            {"object root", call, R"({"labMeasured":{},"labTarget":{}})", "{}"},
            {"number root", call, "42", "{}"},
            {"unparseable", call, "[{", "{}"},
            {"empty text", call, "", "{}"},
        });
    }
}

// An answer this long comes back as a null pointer and is not cut short, so callers must check for
// null before reading it.
TEST(DeltaETextExports, ListOfOneHundredThousandCharactersAnswersNull) {
    const std::string pair = R"({"labMeasured":{"L":50},"labTarget":{"L":40}},)";  // entry "10.00",
    std::string list = "[";
    for (int i = 0; i < 12'500; ++i) list += pair;  // 12,500 entries of 8 characters
    list += "]";
    EXPECT_EQ(VerdalDLL_MultipleDeltaE76(list.c_str()), nullptr);
    // The same pair alone is answered normally after the refusal, and the comma left at its end
    // adds no entry.
    list = "[" + pair + "]";
    EXPECT_EQ(ResultText(VerdalDLL_MultipleDeltaE76(list.c_str())), R"(["10.00"])");
}

}  // namespace
