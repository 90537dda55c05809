// Ink keys of colour-bar patches through AddKeyToPatch and AddKeyToPatchShifted.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "AnswerText.h"
#include "VerdalDLL.h"

namespace {

using verdal_test::Text;

TEST(AddKeyToPatch, CentresTheBarAndTakesTheKeyOfEachLeftEdge) {
    struct Case {
        int keys;
        double keyWidth;
        int patches;
        double patchWidth;
        int reverse;
        const char* expected;
    } cases[] = {
        {4, 10, 2, 10, 0, "[2,3]"},  // the bar starts at 10
        {4, 10, 2, 10, 1, "[3,2]"},
        {4, 10, 2, 10, -7, "[3,2]"},               // any nonzero value reverses
        {2, 10, 6, 10, 0, "[-1,0,1,2,0,0]"},       // left edges -20, -10, 0, 10, 20, 30
        {1, 10, 8, 10, 0, "[-2,-1,0,0,1,0,0,0]"},  // left edges from -35 on
        {4, 10, 1, 20, 0, "[2]"},                  // an edge on a boundary takes the key to its right
        {4, 10, 0, 10, 1, "[]"},
        {4, 10, -3, 10, 0, "[]"},
        {4, 0, 3, 10, 0, "[0,0,0]"},  // no key width: no patch lies in a key
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(AddKeyToPatch(c.keys, c.keyWidth, c.patches, c.patchWidth, c.reverse)), c.expected)
            << c.keys << " keys, " << c.patches << " patches";
    }
}

TEST(AddKeyToPatchShifted, MovesToTheNextKeyWhenAPatchCentreReachesTheBoundary) {
    struct Case {
        int keys;
        double keyWidth;
        int patches;
        double patchWidth;
        int firstKey;
        double shift;
        const char* expected;
    } cases[] = {
        {3, 10, 5, 10, 1, 0, "[1,2,3,0,0]"},  // centres 5, 15, 25, 35, 45
        {3, 10, 5, 10, 0, 0, "[1,2,3,0,0]"},  // first key 0 means 1
        {3, 10, 5, 10, 2, 0, "[2,3,0,0,0]"},
        {3, 10, 5, 10, 4, 0, "[0,0,0,0,0]"},     // first key past the last one
        {3, 10, 6, 5, 1, 0.5, "[1,2,2,3,3,0]"},  // first boundary at 5
        {5, 10, 3, 30, 1, 0, "[2,3,4]"},         // wider patches fall behind the geometry
        {3, 10, 0, 10, 1, 0, "[]"},
        {INT_MAX, 10, 3, 10, INT_MAX, 0, "[2147483647,0,0]"},  // the key never wraps around
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(AddKeyToPatchShifted(c.keys, c.keyWidth, c.patches, c.patchWidth, c.firstKey, c.shift)),
                  c.expected)
            << c.keys << " keys, " << c.patches << " patches, first " << c.firstKey << ", shift " << c.shift;
    }
}

TEST(KeyAssignmentExports, AnAnswerOf100000CharactersOrMoreIsANullPointer) {
    // 49,999 patches outside the keys answer 99,999 characters; one more patch is too many.
    const char* longest = AddKeyToPatchShifted(1, 10, 49'999, 10, 2, 0);
    ASSERT_NE(longest, nullptr);
    EXPECT_EQ(std::string(longest).size(), 99'999u);
    EXPECT_EQ(AddKeyToPatchShifted(1, 10, 50'000, 10, 2, 0), nullptr);
    EXPECT_EQ(AddKeyToPatch(1, 10, INT_MAX, 10, 0), nullptr);
    EXPECT_EQ(AddKeyToPatchShifted(1, 10, INT_MAX, 10, 1, 0), nullptr);
}

}  // namespace
