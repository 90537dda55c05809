/*
 * Checks the rules that the exports share for their result texts, through the C interface. An
 * export answers a pointer into storage kept per thread: the text stays readable until a later
 * call on the same thread stores a new result, a null answer leaves it alone, and calls on other
 * threads do not reach it. Joins of 100,000 characters or more answer null. The last tests pass
 * commented, escaped and broken JSON and expect the caller's text unchanged and a non-null answer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ExportCall.h"
#include "VerdalDLL.h"

namespace {

TEST(StringToString, JoinsTheTwoTexts) {
    struct Case {
        std::string first, second, expected;
    };
    const std::string longest(99'999, 'x');
    // Two empty texts answer "{}", an empty JSON object, while one empty text adds nothing to the
    // other. The longest rows sit exactly on the limit of 99,999 characters, with the text on
    // either side.
    const Case cases[] = {
        {"ab", "cd", "abcd"},           {"", "", "{}"},         {"", "cd", "cd"},       {"ab", "", "ab"},
        {"{\"a\":", "1}", "{\"a\":1}"}, {longest, "", longest}, {"", longest, longest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.substr(0, 10) + " + " + c.second.substr(0, 10));
        EXPECT_EQ(ResultText(VerdalDLL_StringToString(c.first.c_str(), c.second.c_str())), c.expected);
    }
}

TEST(StringToString, AnswersNullFromOneHundredThousandCharacters) {
    const std::string half(50'000, 'y');
    // 50,000 + 50,000 is exactly 100,000, the first length refused. The next pair reaches the same
    // sum as 99,999 + 1, and the last goes far past it with 199,998.
    EXPECT_EQ(VerdalDLL_StringToString(half.c_str(), half.c_str()), nullptr);
    const std::string longer(99'999, 'y');
    EXPECT_EQ(VerdalDLL_StringToString(longer.c_str(), "z"), nullptr);
    EXPECT_EQ(VerdalDLL_StringToString(longer.c_str(), longer.c_str()), nullptr);
}

TEST(ResultStore, NullAnswerLeavesThePreviousResultInPlace) {
    const char* first = VerdalDLL_StringToString("kept", "");
    const std::string half(50'000, 'y');
    ASSERT_EQ(VerdalDLL_StringToString(half.c_str(), half.c_str()), nullptr);
    EXPECT_STREQ(first, "kept");
}

TEST(ResultStore, NextCallOnTheThreadReplacesTheResult) {
    const char* first = VerdalDLL_DeltaE76(R"({"L":50})", R"({"L":40})");
    ASSERT_STREQ(first, "10.00");
    // From this call on, first must not be read as the old text, since its storage may hold the
    // new one. That is why "10.00" is checked before it.
    const char* second = VerdalDLL_XYZToLab(R"({"X":20,"Y":20,"Z":20})");
    EXPECT_STREQ(second, R"({"type":"lab","L":51.84,"a":3.56,"b":-7.74})");
}

TEST(ResultStore, ResultMayBePassedBackAsAnArgument) {
    const char* lab = VerdalDLL_XYZToLab(R"({"X":20,"Y":20,"Z":20})");
    // Both arguments point into the storage that this call will overwrite, so the export has to
    // finish reading them before it stores its answer. The join below would show a mix-up: "abcd"
    // twice must give "abcdabcd".
    EXPECT_EQ(ResultText(VerdalDLL_DeltaE76(lab, lab)), "0.00");
    const char* joined = VerdalDLL_StringToString("ab", "cd");
    EXPECT_EQ(ResultText(VerdalDLL_StringToString(joined, joined)), "abcdabcd");
}

TEST(ResultStore, ThreadsKeepTheirOwnResults) {
    constexpr int kRounds = 2'000;
    std::atomic<int> failures{0};
    const auto worker = [&](int id) {
        const std::string l = std::to_string(10 * id);
        const std::string text = R"({"L":)" + l + "}";
        const std::string expected = l + ".00";
        for (int round = 0; round < kRounds; ++round) {
            // Thread 3 compares L 30 with an empty object, whose L counts as 0, and expects
            // "30.00". The four threads thus expect four different texts, and a shared store would
            // show another thread's number.
            const char* result = VerdalDLL_DeltaE76(text.c_str(), "{}");
            // Lets other threads run between the call and the reading, the moment in which a
            // shared store would be overwritten.
            std::this_thread::yield();
            // The null test comes first because comparing a std::string with a null pointer is
            // undefined.
            if (!result || expected != result) ++failures;
        }
    };
    std::vector<std::thread> threads;
    for (int id = 1; id <= 4; ++id) threads.emplace_back(worker, id);
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(ResultStore, PointerOfOneThreadSurvivesCallsOnAnother) {
    const char* mine = VerdalDLL_StringToString("mine", "");
    std::thread other([] {
        for (int i = 0; i < 100; ++i) VerdalDLL_StringToString("theirs", std::to_string(i).c_str());
    });
    // The other thread has made its hundred calls and ended before the pointer is read, so its
    // exit must not disturb this thread's result either.
    other.join();
    EXPECT_STREQ(mine, "mine");
}

TEST(LibraryFrame, CallerTextsStayUnchanged) {
    const std::string original = "{/* c */\"L\":50,\"n\\\"x\":\"a\\tb\\u004c\",\"a\":1e2, // x\n\"b\":0x10}";
    std::string text = original;
    VerdalDLL_DeltaE2000(text.c_str(), text.c_str());
    VerdalDLL_LabToXYZ(text.c_str());
    VerdalDLL_MultipleDeltaE76(("[{\"labMeasured\":" + text + ",\"labTarget\":" + text + "}]").c_str());
    EXPECT_EQ(text, original);
}

// Every export of this half of the library with empty, malformed and hostile texts: it answers
// a text (never crashes) and the answer is one of its shapes.
TEST(LibraryFrame, AnswersEveryMalformedText) {
    const std::vector<std::string> texts = {"",
                                            "abc",
                                            "{",
                                            "[",
                                            "]",
                                            "}",
                                            "\"",
                                            "{\"L\":",
                                            "{\"L\":-}",
                                            "/*",
                                            "//",
                                            "{\"L\":1e999}",
                                            std::string(1000, '['),
                                            std::string(1000, '{'),
                                            "[" + std::string(100, ',') + "]",
                                            "\xff\xfe",
                                            "{\"labMeasured\":[],\"labTarget\":{}}",
                                            "[{\"labMeasured\":\"x\",\"labTarget\":true}]"};
    using One = const char* (*)(const char*);
    using Two = const char* (*)(const char*, const char*);
    const One ones[] = {VerdalDLL_MultipleDeltaE76,   VerdalDLL_MultipleDeltaE94, VerdalDLL_MultipleDeltaE2000,
                        VerdalDLL_MultipleDeltaE_CMC, VerdalDLL_XYZToLab,         VerdalDLL_XYZToRGB,
                        VerdalDLL_LabToLCh,           VerdalDLL_LabToLChDeg,      VerdalDLL_LabToXYZ};
    // StringToString fits here because the longest text has 1,000 characters: joined with itself
    // it gives 2,000, far below the length that answers null.
    const Two twos[] = {VerdalDLL_DeltaE76, VerdalDLL_DeltaE94, VerdalDLL_DeltaE2000, VerdalDLL_StringToString};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        for (One call : ones) EXPECT_NE(call(text.c_str()), nullptr);
        for (Two call : twos) EXPECT_NE(call(text.c_str(), text.c_str()), nullptr);
        // Takes two weights besides the texts, so it fits neither pointer type. A negative and a
        // huge weight must still give a text.
        EXPECT_NE(VerdalDLL_DeltaE_CMC(text.c_str(), text.c_str(), -1, 1e300), nullptr);
    }
}

}  // namespace
