/*
 * Checks the text helpers of TStr: membership and prefix tests, capitals, padding, removal of an
 * XML declaration, filtering by character set and reading numbers of unknown format. Tables hold
 * inputs and expected results. The number tests go through a fixture because the program's number
 * format is global state: it is set before the call under test and put back in TearDown.
 */
#include "foundation/NumberFormat.h"
#include "foundation/TStr.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mv::TStr;

/// Sets the program's number format for one test and restores the user's afterwards.
class WithNumberFormat : public ::testing::Test {
protected:
    void UseSeparators(std::string decimal, std::string thousands) {
        mv::SetProgramNumberFormat({std::move(decimal), std::move(thousands)});
    }
    // Runs after a failed assertion too, so a test cannot leave its separators to the next one.
    void TearDown() override { mv::SetProgramNumberFormat(mv::UserNumberFormat()); }
};

TEST(TStrMembership, IsOneOfComparesWholeTextsWithCase) {
    const std::vector<std::string> colours = {"Cyan", "Black"};
    EXPECT_TRUE(TStr("Cyan").IsOneOf(colours));
    EXPECT_FALSE(TStr("cyan").IsOneOf(colours));
    EXPECT_FALSE(TStr("Cya").IsOneOf(colours));
    EXPECT_FALSE(TStr("").IsOneOf(std::vector<std::string>{}));
    EXPECT_TRUE(TStr("").IsOneOf({"", "x"}));
}

TEST(TStrMembership, IsCMYKTakesLowerCaseProcessColoursOnly) {
    for (const char* name : {"black", "cyan", "magenta", "yellow"}) EXPECT_TRUE(TStr(name).IsCMYK()) << name;
    for (const char* name : {"Cyan", "BLACK", "orange", "", "cyan "}) EXPECT_FALSE(TStr(name).IsCMYK()) << name;
}

TEST(TStrMembership, StartsWithIgnoresEmptyElements) {
    EXPECT_TRUE(TStr("job_123").StartsWith({"x", "job_"}));
    EXPECT_FALSE(TStr("Job_123").StartsWith({"job_"}));
    // An empty element would be a prefix of any text; it is skipped, so a list with nothing else
    // matches nothing.
    EXPECT_FALSE(TStr("anything").StartsWith({""}));
    EXPECT_FALSE(TStr("ab").StartsWith(std::vector<std::string>{"abc"}));
}

TEST(TStrText, CapitalizeChangesOnlyAnInitialAsciiLetter) {
    const std::pair<const char*, const char*> cases[] = {
        {"cyan", "Cyan"}, {"Cyan", "Cyan"}, {"", ""}, {"1abc", "1abc"}, {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"}};
    for (auto [input, expected] : cases) EXPECT_EQ(TStr(input).Capitalize(), expected) << input;
}

// Counts characters, not bytes: é takes two bytes but is padded as one character. An empty text
// stays empty.
TEST(TStrText, PadTwoDigitsPadsExactlyOneCharacter) {
    const std::pair<const char*, const char*> cases[] = {
        {"5", "05"}, {"12", "12"}, {"", ""}, {"123", "123"}, {"\xC3\xA9", "0\xC3\xA9"}};
    for (auto [input, expected] : cases) EXPECT_EQ(mv::PadTwoDigits(input), expected) << input;
}

TEST(TStrText, CleanXMLRemovesOnlyTheFirstDeclarationOnOneLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"<?xml version=\"1.0\"?><a/>", "<a/>"},
        {"<?xml a?><b/><?xml c?>", "<b/><?xml c?>"},
        {"<a/>", "<a/>"},
        {"<?xmlversion?><a/>", "<?xmlversion?><a/>"},  // no blank after the tag
        {"<?xml a\n?><?xml b?>x", "<?xml a\n?>x"},     // the first has no end on its line
        {"pre <?xml ?> post", "pre  post"}};
    for (auto [input, expected] : cases) EXPECT_EQ(TStr::CleanXML(input), expected) << input;
}

TEST(TStrText, StrKeepCharsKeepsSetMembersInOrder) {
    mv::TCharSet digits;
    for (char c = '0'; c <= '9'; ++c) digits.set(static_cast<unsigned char>(c));
    EXPECT_EQ(TStr::StrKeepChars("a1b2-3", digits), "123");
    // A bare E9 byte is not valid UTF-8, yet it passes: the filter works on single bytes.
    digits.set(0xE9);
    EXPECT_EQ(TStr::StrKeepChars("x\xE9y9", digits),
              "\xE9"
              "9");
    EXPECT_EQ(TStr::StrKeepChars("", digits), "");
}

TEST_F(WithNumberFormat, ToDoubleSafeReadsCommaOrPointWhateverTheSeparator) {
    struct Case {
        const char* text;
        double expected;
    };
    // The fallback 7 marks what is not read as a number; two separators, as in 1.2.3, are not
    // taken as grouping.
    const Case cases[] = {{"1,5", 1.5}, {"1.5", 1.5}, {"-2", -2},   {" 3.25 ", 3.25},   {"1e3", 1000},
                          {"abc", 7},   {"", 7},      {"1.2.3", 7}, {"-99999", -99999}, {"1,2,3", 7}};
    for (const char* decimal : {".", ","}) {
        UseSeparators(decimal, "");
        for (const auto& c : cases) EXPECT_DOUBLE_EQ(TStr(c.text).ToDoubleSafe(7), c.expected) << c.text << decimal;
    }
}

TEST_F(WithNumberFormat, UnknownFloatFormatUsesTheLastSeparatorAsDecimal) {
    struct Case {
        const char* input;
        const char* withComma;
        const char* withPoint;
    };
    // Before the last separator only digits stay; that separator becomes the program's decimal
    // sign, and what follows is kept. In a1 2.x,9z the comma is last: 12 from the front, then 9z.
    // The minus of -1.5 stands before the point and is dropped.
    const Case cases[] = {{"1.234,5", "1234,5", "1234.5"}, {"1,234.5", "1234,5", "1234.5"}, {"12", "12", "12"},
                          {"a1 2.x,9z", "12,9z", "12.9z"}, {"-1.5", "1,5", "1.5"},          {",5", ",5", ".5"}};
    for (const auto& c : cases) {
        UseSeparators(",", ".");
        EXPECT_EQ(TStr::UnknownFloatFormatToFloatFormat(c.input), c.withComma) << c.input;
        EXPECT_EQ(TStr::ToBrannikFloatFormat(c.input), c.withComma) << c.input;
        UseSeparators(".", ",");
        EXPECT_EQ(TStr::UnknownFloatFormatToFloatFormat(c.input), c.withPoint) << c.input;
    }
}

}  // namespace
