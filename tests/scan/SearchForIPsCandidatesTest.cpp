/*
 * Checks the order in which a scan visits the hosts of a subnet and the splitting of its start
 * address, without any network. Expected orders are put together from small ranges and compared
 * element by element, and a sweep over the own numbers checks that the candidates are complete and
 * free of repeats.
 */
#include "tasks/SearchForIPsCandidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace mv {
namespace {

std::vector<int> Range(int from, int to, int step = 1) {
    std::vector<int> numbers;
    // Both ends are included, and the sign of the step picks the comparison: Range(253, 1, -1)
    // counts down from 253 to 1.
    for (int n = from; step > 0 ? n <= to : n >= to; n += step) numbers.push_back(n);
    return numbers;
}

std::vector<int> Join(std::vector<int> first, const std::vector<int>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

TEST(SearchForIPsCandidatesTest, NearestFirstAlternatingAboveAndBelow) {
    struct Case {
        int own;
        std::vector<int> expected;
    };
    // From 10 the pairs end with 19 and 1. Nothing is left below, so the rest is 20 to 255: 18 and
    // 236 candidates, 254 together.
    const std::vector<int> aroundTen{11, 9, 12, 8, 13, 7, 14, 6, 15, 5, 16, 4, 17, 3, 18, 2, 19, 1};
    const Case cases[] = {
        {1, Range(2, 255)},
        {10, Join(aroundTen, Range(20, 255))},
        {254, Join({255}, Range(253, 1, -1))},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SearchCandidates(c.own), c.expected) << "own number " << c.own;
    }
}

TEST(SearchForIPsCandidatesTest, EveryOwnNumberGives254CandidatesWithoutItself) {
    for (int own = 1; own <= 254; ++own) {
        auto candidates = SearchCandidates(own);
        ASSERT_EQ(candidates.size(), 254u) << "own number " << own;
        EXPECT_EQ(std::count(candidates.begin(), candidates.end(), own), 0);
        // Sorting brings repeats side by side for adjacent_find and puts the lowest and highest
        // candidates at the ends.
        std::sort(candidates.begin(), candidates.end());
        EXPECT_EQ(std::adjacent_find(candidates.begin(), candidates.end()), candidates.end()) << "a repeated candidate";
        EXPECT_EQ(candidates.front(), own == 1 ? 2 : 1);
        EXPECT_EQ(candidates.back(), own == 255 ? 254 : 255);
    }
}

TEST(SearchForIPsCandidatesTest, StartAddressSplitsIntoNetworkAndOwnNumber) {
    const auto start = SplitSearchStart("192.168.1.10");
    ASSERT_TRUE(start);
    EXPECT_EQ(start->base, "192.168.1");
    EXPECT_EQ(start->ownHost, 10);

    // A wrong number of parts gives an empty result, while four parts with a bad host number
    // throw, so callers have two outcomes to handle.
    for (const char* notFourParts : {"No IP Address", "", "127.0.0", "1.2.3.4.5"}) {
        EXPECT_FALSE(SplitSearchStart(notFourParts)) << notFourParts;
    }
    for (const char* badHost : {"1.2.3.x", "1.2.3.", "1.2.3.4a"}) {
        EXPECT_THROW(SplitSearchStart(badHost), std::invalid_argument) << badHost;
    }
}

}  // namespace
}  // namespace mv
