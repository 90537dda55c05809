// A colour aim moved to the measured substrate.
#include <gtest/gtest.h>

#include <string>

#include "AnswerText.h"
#include "VerdalDLL.h"

namespace {

using verdal_test::ErrorText;
using verdal_test::Text;

// std::to_string writes six fixed decimals, so a limit case such as 100.001 reaches the export as
// 100.001000 and stays above 100.
std::string Lab(double L, double a, double b) {
    return R"({"L":)" + std::to_string(L) + R"(,"a":)" + std::to_string(a) + R"(,"b":)" + std::to_string(b) + "}";
}

// The argument order fixes the number in a range error: aim is PARAM1, substrateAim PARAM2 and
// measured PARAM3.
std::string Corrected(const std::string& aim, const std::string& substrateAim, const std::string& measured) {
    return Text(VerdalDLL_SubstrateCorrectedColAim(aim.c_str(), substrateAim.c_str(), measured.c_str()));
}

// Answers are compared as text, so a change in the second decimal fails a row. In the second row
// the paper moves by -2 in L and +5 in b, while the aim moves by only -1.13 and +4.21. The last
// row gets numbers instead of a range error, and its L of -16 shows that the limits on L apply to
// the inputs and not to the answer.
TEST(SubstrateCorrectedColAim, MovesTheAimWithTheSubstrate) {
    const std::string paperAim = Lab(95, 0, -2);
    struct Case {
        std::string aim, substrateAim, measured;
        const char* expected;
    } cases[] = {
        // Unmoved substrate: there and back through two slightly different whites.
        {Lab(50, 0, 0), paperAim, paperAim, R"({"type":"Lab","L":50.00,"a":-0.01,"b":-0.00})"},
        {Lab(50, 60, -30), paperAim, Lab(93, 1, 3), R"({"type":"Lab","L":48.87,"a":59.50,"b":-25.79})"},
        // Z of this aim lies on the dark branch of the aim conversion.
        {Lab(30, 20, 40), paperAim, Lab(93, 1, 3), R"({"type":"Lab","L":29.31,"a":19.91,"b":38.12})"},
        // The substrate aim itself becomes the measured substrate.
        {paperAim, paperAim, Lab(92, 0.5, 4), R"({"type":"Lab","L":92.00,"a":0.49,"b":4.00})"},
        {"{}", "abc", "", R"({"type":"Lab","L":-16.00,"a":0.00,"b":0.00})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Corrected(c.aim, c.substrateAim, c.measured), c.expected) << c.aim;
}

// Rows with one bad value pin each limit. The row with a bad L in the first argument and a bad b
// in the third expects PARAM1, which proves the order. 1e999 is too large for a double and must
// end as a range error too.
TEST(SubstrateCorrectedColAim, ChecksTheNineValuesInOrder) {
    // Lies inside all ranges, so only the value a row changes can cause its reason.
    const std::string good = Lab(50, 0, 0);
    struct Case {
        std::string aim, substrateAim, measured;
        const char* reason;
    } cases[] = {
        {Lab(120, 0, 0), good, good, "OUT_OF_RANGE_L_PARAM1"},
        {Lab(50, -129, 0), good, good, "OUT_OF_RANGE_a_PARAM1"},
        {Lab(50, 0, 128.5), good, good, "OUT_OF_RANGE_b_PARAM1"},
        {good, Lab(-1, 0, 0), good, "OUT_OF_RANGE_L_PARAM2"},
        {good, Lab(50, 130, 0), good, "OUT_OF_RANGE_a_PARAM2"},
        {good, Lab(50, 0, -130), good, "OUT_OF_RANGE_b_PARAM2"},
        {good, good, Lab(100.001, 0, 0), "OUT_OF_RANGE_L_PARAM3"},
        {good, good, Lab(50, 200, 0), "OUT_OF_RANGE_a_PARAM3"},
        {good, good, Lab(50, 0, -200), "OUT_OF_RANGE_b_PARAM3"},
        {Lab(120, 0, 0), good, Lab(50, 0, -200), "OUT_OF_RANGE_L_PARAM1"},
        {good, R"({"L":1e999})", good, "OUT_OF_RANGE_L_PARAM2"},
    };
    for (const auto& c : cases) EXPECT_EQ(Corrected(c.aim, c.substrateAim, c.measured), ErrorText(c.reason));
}

// All nine inputs are in range, so the call passes the checks and fails to get a finite value only
// in the computation. JSON has no notation for infinity or NaN, hence null.
TEST(SubstrateCorrectedColAim, AComponentWithoutFiniteValueIsWrittenAsNull) {
    // A substrate aim at the black point divides by 0 in every channel.
    const std::string answer = Corrected(Lab(50, 0, 0), Lab(10, 0, 0), Lab(92, 0, 0));
    EXPECT_EQ(answer, R"({"type":"Lab","L":null,"a":null,"b":null})");
}

}  // namespace
