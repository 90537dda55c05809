/*
 * Pins the colour difference exports that compare two Lab texts and answer a number with two
 * decimals. The four formulas are brought to one callable type, PairExport, so that the same table
 * of cases can mix them; ExpectAnswers runs such a table. The tests go from values and symmetry to
 * published pairs, then to range errors and to the lenient reading of odd texts.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ExportCall.h"
#include "VerdalDLL.h"

namespace {

using PairExport = std::function<const char*(const char*, const char*)>;

// Held as std::function so that plain exports and the capturing lambda from Cmc fit the same rows
// and loops.
const PairExport kDeltaE76 = VerdalDLL_DeltaE76;
const PairExport kDeltaE94 = VerdalDLL_DeltaE94;
const PairExport kDeltaE2000 = VerdalDLL_DeltaE2000;
// Binds the two CMC factors by value, so the returned callable stays usable after this call has
// returned.
PairExport Cmc(double l, double c) {
    return [l, c](const char* t1, const char* t2) { return VerdalDLL_DeltaE_CMC(t1, t2, l, c); };
}

// Holds bare pointers and owns no text, so the strings must outlive the run of the table.
struct PairCase {
    const char* name;
    PairExport call;
    const char* text1;
    const char* text2;
    const char* expected;
};

// Neither text may be null, because both are appended to a std::string for the trace;
// NullTextsReadAsEmpty therefore calls the exports directly. EXPECT_EQ lets the remaining rows run
// after a mismatch.
void ExpectAnswers(const std::vector<PairCase>& cases) {
    for (const PairCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text1 + " / " + c.text2);
        EXPECT_EQ(ResultText(c.call(c.text1, c.text2)), c.expected);
    }
}

// The pair differs by 3 in L, 4 in a and 0 in b, so the 1976 formula gives sqrt(9 + 16) = 5.00.
constexpr const char* kLab1 = R"({"L":50,"a":10,"b":10})";
constexpr const char* kLab2 = R"({"L":53,"a":14,"b":10})";

// In CMC, l divides the lightness term: going from 1:1 to 2:1 cuts its square from about 7.60 to
// 1.90, and the result from 5.45 to 4.89. Factors of 0 select 2:1. A factor of 1e-320 makes the
// division overflow, and the answer is the text null. For the neutral 2000 pair, 10 / 1.056 =
// 9.47.
TEST(DeltaEExports, AnswerTheFourFormulasPrintedWithTwoDecimals) {
    ExpectAnswers({
        {"76", kDeltaE76, kLab1, kLab2, "5.00"},
        {"94", kDeltaE94, kLab1, kLab2, "4.12"},
        {"2000", kDeltaE2000, kLab1, kLab2, "4.57"},
        {"CMC 2:1", Cmc(2, 1), kLab1, kLab2, "4.89"},
        {"CMC 1:1", Cmc(1, 1), kLab1, kLab2, "5.45"},
        {"CMC 0:0 is 2:1", Cmc(0, 0), kLab1, kLab2, "4.89"},
        {"2000 blue", kDeltaE2000, R"({"L":50,"a":2.6772,"b":-79.7751})", R"({"L":50,"a":0,"b":-82.7485})", "2.04"},
        {"2000 grey", kDeltaE2000, R"({"L":61.2901,"a":3.7196,"b":-5.3901})", R"({"L":61.4292,"a":2.248,"b":-4.962})",
         "1.87"},
        {"2000 light", kDeltaE2000, R"({"L":90.8027,"a":-2.0831,"b":1.441})", R"({"L":91.1528,"a":-1.6435,"b":0.0447})",
         "1.44"},
        {"2000 neutral", kDeltaE2000, R"({"L":50,"a":0,"b":0})", R"({"L":60,"a":0,"b":0})", "9.47"},
        {"94 reference first", kDeltaE94, R"({"L":35,"a":60,"b":-40})", R"({"L":40,"a":55,"b":-30})", "6.18"},
        {"CMC neutral", Cmc(0, 0), R"({"L":50,"a":0,"b":0})", R"({"L":60,"a":0,"b":0})", "4.59"},
        {"CMC small", Cmc(0, 0), R"({"L":50,"a":-1,"b":2})", R"({"L":50,"a":0,"b":0})", "2.88"},
        {"CMC without a finite value", Cmc(1e-320, 1), kLab1, kLab2, "null"},
        {"type member ignored", kDeltaE76, R"({"type":"lab","L":50,"a":10,"b":10})", kLab2, "5.00"},
    });
}

TEST(DeltaEExports, EqualColoursAnswerZeroWithEveryFormula) {
    const char* colour = R"({"L":35,"a":60,"b":-40})";
    ExpectAnswers({{"76", kDeltaE76, colour, colour, "0.00"},
                   {"94", kDeltaE94, colour, colour, "0.00"},
                   {"2000", kDeltaE2000, colour, colour, "0.00"},
                   {"CMC", Cmc(1, 1), colour, colour, "0.00"}});
}

// DeltaE94 and CMC take their weights from the first colour alone, so swapping the texts changes
// the result.
TEST(DeltaEExports, SymmetricFormulasIgnoreTheOrderWeightedOnesDoNot) {
    const char* c1 = R"({"L":35,"a":60,"b":-40})";
    const char* c2 = R"({"L":40,"a":55,"b":-30})";
    for (const PairExport& call : {kDeltaE76, kDeltaE2000}) {
        const std::string forward = ResultText(call(c1, c2));
        EXPECT_EQ(ResultText(call(c2, c1)), forward);
    }
    // For DeltaE94 the chroma of c1 is 72.11 and that of c2 is 62.65, which gives 6.18 forward and
    // about 6.37 backward.
    for (const PairExport& call : {kDeltaE94, Cmc(2, 1)}) {
        const std::string forward = ResultText(call(c1, c2));
        EXPECT_NE(ResultText(call(c2, c1)), forward);
    }
}

// CIEDE2000 test data of Sharma, Wu and Dalal (2005), printed with two decimals. Pairs 9 to 14
// sit at opposite hues, where the mean hue changes branch.
TEST(DeltaEExports, DeltaE2000AnswersThePublishedPairs) {
    struct Pair {
        int number;
        const char* text1;
        const char* text2;
        const char* expected;
    };
    // Pairs 10 and 11 differ only in the last b, 0.001 against 0.0011. That takes the hue
    // difference from 180 degrees to just above it, the mean hue jumps from about 270 to about 90,
    // and the result goes from 7.18 to 7.22. Pairs 14 and 15 do the same near the b axis, so tiny
    // changes in hue arithmetic show up here.
    const Pair pairs[] = {
        {1, R"({"L":50,"a":2.6772,"b":-79.7751})", R"({"L":50,"a":0,"b":-82.7485})", "2.04"},
        {7, R"({"L":50,"a":0,"b":0})", R"({"L":50,"a":-1,"b":2})", "2.37"},
        {9, R"({"L":50,"a":2.49,"b":-0.001})", R"({"L":50,"a":-2.49,"b":0.0009})", "7.18"},
        {10, R"({"L":50,"a":2.49,"b":-0.001})", R"({"L":50,"a":-2.49,"b":0.001})", "7.18"},
        {11, R"({"L":50,"a":2.49,"b":-0.001})", R"({"L":50,"a":-2.49,"b":0.0011})", "7.22"},
        {13, R"({"L":50,"a":-0.001,"b":2.49})", R"({"L":50,"a":0.0009,"b":-2.49})", "4.80"},
        {14, R"({"L":50,"a":-0.001,"b":2.49})", R"({"L":50,"a":0.001,"b":-2.49})", "4.80"},
        {15, R"({"L":50,"a":-0.001,"b":2.49})", R"({"L":50,"a":0.0011,"b":-2.49})", "4.75"},
        {17, R"({"L":50,"a":2.5,"b":0})", R"({"L":73,"a":25,"b":-18})", "27.15"},
        {34, R"({"L":2.0776,"a":0.0795,"b":-1.135})", R"({"L":0.9033,"a":-0.0636,"b":-0.5514})", "0.91"},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE("pair " + std::to_string(p.number));
        EXPECT_EQ(ResultText(VerdalDLL_DeltaE2000(p.text1, p.text2)), p.expected);
    }
}

// The first text is checked before the second, and L before a. The limits themselves pass: L from
// 0 to 100, a and b from -128 to 128. The widest case is sqrt(100² + 256² + 256²) = 375.60.
TEST(DeltaEExports, FirstFailingCheckAnswersTheErrorObject) {
    const char* valid = R"({"L":50,"a":0,"b":0})";
    ExpectAnswers({
        {"a of 1", kDeltaE76, R"({"L":50,"a":300,"b":0})", valid,
         R"({"type":"error","reason":"OUT_OF_RANGE_a_PARAM1"})"},
        {"L of 2", kDeltaE76, valid, R"({"L":101})", R"({"type":"error","reason":"OUT_OF_RANGE_L_PARAM2"})"},
        {"b of 2", kDeltaE2000, valid, R"({"L":50,"a":0,"b":-129})",
         R"({"type":"error","reason":"OUT_OF_RANGE_b_PARAM2"})"},
        {"1 before 2", kDeltaE94, R"({"L":-1,"a":0,"b":0})", R"({"L":200})",
         R"({"type":"error","reason":"OUT_OF_RANGE_L_PARAM1"})"},
        {"L before a", Cmc(1, 1), R"({"L":100.001,"a":-128.5,"b":0})", valid,
         R"({"type":"error","reason":"OUT_OF_RANGE_L_PARAM1"})"},
        {"a below", kDeltaE76, R"({"L":50,"a":-128.5,"b":0})", valid,
         R"({"type":"error","reason":"OUT_OF_RANGE_a_PARAM1"})"},
        {"infinite", kDeltaE76, R"({"L":50,"a":0,"b":1e999})", valid,
         R"({"type":"error","reason":"OUT_OF_RANGE_b_PARAM1"})"},
        {"ends included", kDeltaE76, R"({"L":100,"a":-128,"b":128})", R"({"L":0,"a":128,"b":-128})", "375.60"},
    });
}

// Against black, a colour with only L set has a difference equal to that L, so each answer shows
// the number that was read: 010 gives 8.00 and 0x10 gives 16.00. Whatever cannot be read counts as
// 0 and raises no error.
TEST(DeltaEExports, ReadsTextsLeniently) {
    const char* zero = R"({"L":0,"a":0,"b":0})";
    ExpectAnswers({
        {"unparseable reads as zeros", kDeltaE76, "abc", zero, "0.00"},
        {"empty text reads as zeros", kDeltaE76, "", zero, "0.00"},
        {"string member reads 0", kDeltaE76, R"({"L":"50","a":0,"b":0})", zero, "0.00"},
        {"true reads 0", kDeltaE76, R"({"L":true})", zero, "0.00"},
        {"first member wins", kDeltaE76, R"({"L":20,"L":30})", zero, "20.00"},
        {"keys are case-sensitive", kDeltaE76, R"({"l":20})", zero, "0.00"},
        {"comments and commas", kDeltaE76, "{/* c */\"L\": //x\n 50,,}", zero, "50.00"},
        {"octal", kDeltaE76, R"({"L":010})", zero, "8.00"},
        {"hexadecimal", kDeltaE76, R"({"L":0x10})", zero, "16.00"},
        {"exponent", kDeltaE76, R"({"L":1e1})", zero, "10.00"},
        {"trailing text ignored", kDeltaE76, R"({"L":50} xyz)", zero, "50.00"},
        {"array root reads as zeros", kDeltaE76, "[50,1,2]", zero, "0.00"},
        {"unicode escape is no letter", kDeltaE76, R"({"\u004c":50})", zero, "0.00"},
    });
}

// Both texts read as black, hence 0.00; the CMC call also passes factors of 0, which select the
// defaults.
TEST(DeltaEExports, NullTextsReadAsEmpty) {
    EXPECT_EQ(ResultText(VerdalDLL_DeltaE76(nullptr, nullptr)), "0.00");
    EXPECT_EQ(ResultText(VerdalDLL_DeltaE_CMC(nullptr, "", 0, 0)), "0.00");
}

}  // namespace
