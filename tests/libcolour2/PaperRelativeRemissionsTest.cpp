// Remissions of a sample relative to its paper, read with jansson.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstddef>
#include <string>
#include <vector>

#include "AnswerText.h"
#include "VerdalDLL.h"

namespace {

using verdal_test::ErrorText;
using verdal_test::Flat;
using verdal_test::SpectrumText;
using verdal_test::Text;

// Mode 0 is the default, so tests name the mode only where it matters. Text turns a null answer
// into "<null>", which then fails a comparison instead of crashing it.
std::string Relative(const std::string& sample, const std::string& paper, int mode = 0) {
    return Text(VerdalDLL_calculatePaperwhiteRelatedRemissions(sample.c_str(), paper.c_str(), mode));
}

// {"type":"spectrum","values":[...]} with the given texts, 31 of them.
std::string SpectrumAnswer(const std::vector<std::string>& values) {
    // Takes texts instead of numbers so that an expected entry can be null or show its exact four
    // decimals.
    std::string text = R"({"type":"spectrum","values":[)";
    for (size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + values[i];
    return text + "]}";
}

std::vector<std::string> Repeated(const std::string& value, size_t count = 31) {
    return std::vector<std::string>(count, value);
}

// Quotients above 1 must survive: 0.75 / 0.5 is written as 1.5000. The pair 0.8 / 0.9 shows the
// rounding to 0.8889.
TEST(PaperRelativeRemissions, DividesPositionByPositionWithoutClamping) {
    std::vector<double> sample = Flat(0.5), paper = Flat(0.5);
    sample[0] = 0.75;
    sample[1] = 0.8, paper[1] = 0.9;
    std::vector<std::string> expected = Repeated("1.0000");
    expected[0] = "1.5000";
    expected[1] = "0.8889";
    EXPECT_EQ(Relative(SpectrumText(sample), SpectrumText(paper)), SpectrumAnswer(expected));
    // Mode 1 gives the same answer as mode 0.
    EXPECT_EQ(Relative(SpectrumText(sample), SpectrumText(paper), 1), SpectrumAnswer(expected));
}

// A paper of ones makes each quotient equal to the sample value as read. Clamping applies to the
// inputs: 1.5 becomes 1 and -2 becomes 0, while the string and the boolean hold their positions as
// 0.
TEST(PaperRelativeRemissions, ReadsIntegersAndClampsValuesLikeTheSpectrumReader) {
    std::string paperOfOnes = R"({"values":[1)";
    for (int i = 1; i < 31; ++i) paperOfOnes += ",1";
    paperOfOnes += "]}";
    std::string sample = R"({"values":[1.5,-2,"0.7",true,0.25)";
    for (int i = 5; i < 31; ++i) sample += ",0.5";
    sample += "]}";
    std::vector<std::string> expected = Repeated("0.5000");
    expected[0] = "1.0000", expected[1] = "0.0000", expected[2] = "0.0000", expected[3] = "0.0000";
    expected[4] = "0.2500";
    EXPECT_EQ(Relative(sample, paperOfOnes), SpectrumAnswer(expected));
}

TEST(PaperRelativeRemissions, AQuotientWithoutFiniteValueIsWrittenAsNull) {
    // A null paper value stays 0; the 30-value sample leaves 0 at 700 nm too (0 / 0).
    std::string paper = R"({"values":[null)";
    for (int i = 1; i < 31; ++i) paper += ",0.5";
    paper += "]}";
    std::vector<std::string> expected = Repeated("1.0000");
    // 0.5 / 0 has no finite value, so the entry is null and the other 30 positions are still
    // answered.
    expected[0] = "null";
    EXPECT_EQ(Relative(SpectrumText(Flat(0.5)), paper), SpectrumAnswer(expected));
    // A zero in the sample alone is an ordinary quotient, 0 / 0.5.
    expected[30] = "0.0000";
    std::vector<double> sample = Flat(0.5, 30);
    EXPECT_EQ(Relative(SpectrumText(sample), paper), SpectrumAnswer(expected));
    std::vector<double> thirtyPaper = Flat(0.5, 30);
    expected = Repeated("1.0000");
    // Now both spectra lack the value at 700 nm, and 0 / 0 gives null.
    expected[30] = "null";
    EXPECT_EQ(Relative(SpectrumText(Flat(0.5, 30)), SpectrumText(thirtyPaper)), SpectrumAnswer(expected));
}

// The steps for each spectrum are object, "values" member, array, element count. The sample goes
// through all of them before the paper, and the mode comes last. Unreadable text and a readable
// root that is no object share one reason, so "" and [] answer alike.
TEST(PaperRelativeRemissions, ReportsTheFirstFailingStepOfTheSampleThenOfThePaper) {
    const std::string good = SpectrumText(Flat(0.5));
    std::string nullsAfter31 = good;
    // Makes 33 elements with 31 numbers; nulls past the 31st position do not make the array too
    // long.
    nullsAfter31.insert(nullsAfter31.size() - 2, ",null,null");
    struct Case {
        std::string sample, paper;
        int mode;
        const char* reason;  // nullptr: accepted
    } cases[] = {
        {"[]", "[]", 0, "JSON_MISSING_OBJECT_PARAM1"},
        {R"({"values":[0.5]} /* note */)", good, 0, "JSON_MISSING_OBJECT_PARAM1"},
        {R"({"values":[0.5])", "x", 0, "JSON_MISSING_OBJECT_PARAM1"},
        {"", good, 0, "JSON_MISSING_OBJECT_PARAM1"},
        {good, "5", 0, "JSON_MISSING_OBJECT_PARAM2"},
        {R"({"value":[]})", good, 0, "JSON_MISSING_VALUES_PARAM1"},
        {good, "{}", 0, "JSON_MISSING_VALUES_PARAM2"},
        {R"({"values":"abc"})", good, 0, "JSON_MISSING_ARRAY_PARAM1"},
        {good, R"({"values":{}})", 0, "JSON_MISSING_ARRAY_PARAM2"},
        {R"({"values":[]})", good, 0, "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {SpectrumText(Flat(0.5, 29)), good, 0, "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {SpectrumText(Flat(0.5, 32)), good, 0, "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {good, SpectrumText(Flat(0.5, 29)), 0, "JSON_OUT_OF_RANGE_ARRAY_PARAM2"},
        {good, R"({"values":[]})", 0, "JSON_OUT_OF_RANGE_ARRAY_PARAM2"},
        {good, good, 2, "OUT_OF_RANGE_PARAM3"},
        {good, good, -1, "OUT_OF_RANGE_PARAM3"},
        {SpectrumText(Flat(0.5, 29)), good, 2, "JSON_OUT_OF_RANGE_ARRAY_PARAM1"},
        {nullsAfter31, nullsAfter31, 1, nullptr},
        {SpectrumText(Flat(0.5, 30)), good, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample.substr(0, 40) + " | " + c.paper.substr(0, 40));
        const std::string answer = Relative(c.sample, c.paper, c.mode);
        // Only the start of an accepted answer is compared, since the quotients are covered by the
        // other tests.
        if (c.reason) EXPECT_EQ(answer, ErrorText(c.reason));
        else EXPECT_EQ(answer.rfind(R"({"type":"spectrum","values":[)", 0), 0u) << answer;
    }
}

// Runs call on a thread with a stack of `bytes`, as small as callers' worker threads may have.
template <class Call>
void OnSmallStack(std::size_t bytes, Call call) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    // pthread_create takes a plain function pointer, so the lambda captures nothing and gets the
    // callable through the void pointer.
    auto run = [](void* argument) -> void* {
        (*static_cast<Call*>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, &call), 0);
    // Joining before the return keeps call, a local of this function, alive while the thread uses
    // it. It also completes the thread's writes before the caller reads the results.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST(PaperRelativeRemissions, TextsNestedDeeperThanTheReaderTakesAreUnreadable) {
    const std::string good = SpectrumText(Flat(0.5));
    // The brackets balance, so the text is well-formed JSON and only its depth can get it refused.
    const std::string deep = R"({"values":)" + std::string(2000, '[') + std::string(2000, ']') + "}";
    // Brackets inside a string do not count.
    const std::string bracketsInString =
        good.substr(0, good.size() - 1) + R"(,"note":")" + std::string(2000, '[') + R"("})";
    // Declared outside the thread because the lambda fills them by reference; they are compared
    // after OnSmallStack has joined it.
    std::string sampleAnswer, paperAnswer, stringAnswer;
    OnSmallStack(128 * 1024, [&] {
        sampleAnswer = Relative(deep, good);
        paperAnswer = Relative(good, deep);
        stringAnswer = Relative(bracketsInString, good);
    });
    EXPECT_EQ(sampleAnswer, ErrorText("JSON_MISSING_OBJECT_PARAM1"));
    EXPECT_EQ(paperAnswer, ErrorText("JSON_MISSING_OBJECT_PARAM2"));
    EXPECT_EQ(stringAnswer, SpectrumAnswer(Repeated("1.0000")));
}

TEST(PaperRelativeRemissions, AMemberGivenTwiceKeepsItsLastValue) {
    // The first 10 characters, {"values":, are cut off, which leaves the array and the closing
    // brace for the second member. The first array has a single element and would be refused if it
    // were kept; the last one gives 0.25 / 0.5.
    const std::string sample = R"({"values":[0.1],"values":)" + SpectrumText(Flat(0.25)).substr(10);
    EXPECT_EQ(Relative(sample, SpectrumText(Flat(0.5))), SpectrumAnswer(Repeated("0.5000")));
}

}  // namespace
