/*
 * Checks the JSON reader by parsing short texts and inspecting the node tree. The reader is
 * lenient about commas, comments and text after the root, reads numbers by C rules, and on failure
 * leaves a null root and usually writes one line to stderr, which tests capture where it matters.
 * Look-ups answer a shared null node when nothing is found, so results are compared by address
 * where a real null must be told from a missing one. The last test covers the number look-up built
 * on the tree.
 */
#include "JsonReader.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>

#include "MemberNumber.h"

namespace verdal {
namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Gives a reference into the tree, or to the shared null node when the key is missing, so callers
// need no null test. The tree must outlive it.
const JsonNode& Member(const JsonTree& tree, const char* key) { return JsonReader::Member(tree.Root(), key); }

TEST(JsonReader, AcceptsLenientSyntax) {
    struct Case {
        const char* text;
        JsonKind kind;
        int count;
    };
    // Commas are optional separators, so they may repeat, trail or be left out. "[08]" therefore
    // has two elements: 0 ends the octal number, and 8 starts the next one. The count covers
    // direct children, so the nested row gives 3.
    const Case cases[] = {
        {R"({"a":1,,"b":2,})", JsonKind::Object, 2},
        {"[1 2 3]", JsonKind::Array, 3},
        {"[1,2,]", JsonKind::Array, 2},
        {"[,,1]", JsonKind::Array, 1},
        {"[08]", JsonKind::Array, 2},
        {"{/* c */\"L\": //x\n50}", JsonKind::Object, 1},
        {"\t{\x01\"a\"\x1f:\n1}", JsonKind::Object, 1},
        {R"({"L":50} xyz)", JsonKind::Object, 1},
        {"[truex]", JsonKind::Array, 0},  // no root: judged at "x"
        {"[[1],[2,[3]],{}]", JsonKind::Array, 3},
        {"/**/7", JsonKind::Integer, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Keeps the message of the refused row out of the test output; its text is not checked
        // here.
        CaptureStderr();
        JsonTree tree = JsonReader::Parse(c.text);
        GetCapturedStderr();
        // An array with count 0 marks the row that expects no root. The comment row also has count
        // 0, but its kind is Integer, so it is checked in full.
        if (c.count == 0 && c.kind == JsonKind::Array) {
            EXPECT_EQ(tree.Root(), nullptr);
            continue;
        }
        ASSERT_NE(tree.Root(), nullptr);
        EXPECT_EQ(tree.Root()->kind, c.kind);
        EXPECT_EQ(tree.Root()->count, c.count);
    }
}

TEST(JsonReader, ReadsNumbersAsStrtolAndStrtodDo) {
    struct Case {
        const char* text;
        JsonKind kind;
        int32_t integer;
        double real;
    };
    // A node holds both readings of a number. The integer is what base-0 scanning takes before the
    // point or exponent, held to 32 bits: 1e2 gives 1 and 3000000000 gives 2147483647. The real of
    // an Integer node repeats that held value, while a Real node is read again in decimal, so
    // 010.5 has 8 and 10.5.
    const Case cases[] = {
        {R"({"L":010})", JsonKind::Integer, 8, 8},
        {R"({"L":0x10})", JsonKind::Integer, 16, 16},
        {R"({"L":0X1f})", JsonKind::Integer, 31, 31},
        {R"({"L":1e2})", JsonKind::Real, 1, 100},
        {R"({"L":50.5})", JsonKind::Real, 50, 50.5},
        {R"({"L":-0.5})", JsonKind::Real, 0, -0.5},
        {R"({"L":3000000000})", JsonKind::Integer, 2147483647, 2147483647},
        {R"({"L":-3000000000})", JsonKind::Integer, -2147483647 - 1, -2147483648.0},
        {R"({"L":99999999999999999999999})", JsonKind::Integer, 2147483647, 2147483647},
        {R"({"L":1e999})", JsonKind::Real, 1, HUGE_VAL},
        {R"({"L":-1E999})", JsonKind::Real, -1, -HUGE_VAL},
        {R"({"L":0x1.8p1})", JsonKind::Real, 1, 3},
        {R"({"L":010.5})", JsonKind::Real, 8, 10.5},
        {R"({"L":-0})", JsonKind::Integer, 0, 0},
        {R"({"L":5.})", JsonKind::Real, 5, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JsonTree tree = JsonReader::Parse(c.text);
        const JsonNode& l = Member(tree, "L");
        EXPECT_EQ(l.kind, c.kind);
        EXPECT_EQ(l.integer, c.integer);
        EXPECT_EQ(l.real, c.real);
    }
}

TEST(JsonReader, ReadsWordsAndStrings) {
    JsonTree tree =
        JsonReader::Parse(R"({"t":true,"f":false,"n":null,"s":"a\"b\\c\/d\b\f\n\r\t","u":"\u004c","x":"\q","e":""})");
    ASSERT_NE(tree.Root(), nullptr);
    EXPECT_EQ(Member(tree, "t").kind, JsonKind::Bool);
    EXPECT_EQ(Member(tree, "t").integer, 1);
    EXPECT_EQ(Member(tree, "f").kind, JsonKind::Bool);
    EXPECT_EQ(Member(tree, "f").integer, 0);
    EXPECT_EQ(Member(tree, "n").kind, JsonKind::Null);
    // A missing key would have kind Null too; the address shows that this is the object's own
    // third child.
    EXPECT_EQ(&Member(tree, "n"), &JsonReader::Element(tree.Root(), 2));
    EXPECT_STREQ(Member(tree, "s").text, "a\"b\\c/d\b\f\n\r\t");
    EXPECT_STREQ(Member(tree, "u").text, "\\u004c");
    EXPECT_STREQ(Member(tree, "x").text, "\\q");
    EXPECT_STREQ(Member(tree, "e").text, "");
    EXPECT_STREQ(Member(tree, "e").key, "e");
}

TEST(JsonReader, LooksUpMembersAndElements) {
    // The key L appears twice and once more in escaped form. The first one wins by name, both
    // count by position, so index 3 is y, and the escaped key does not match L because it is not
    // decoded.
    JsonTree tree = JsonReader::Parse(R"({"L":50,"L":60,"x":1,"y":2,"\u004c":7})");
    const JsonNode* root = tree.Root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(JsonReader::Member(root, "L").integer, 50);
    EXPECT_EQ(&JsonReader::Member(root, "l"), &JsonReader::NullNode());
    // The literal becomes a C string and ends at its NUL, so this asks for plain "L". The next
    // line passes the length 3, which makes the NUL and the x part of the key, and finds nothing.
    EXPECT_EQ(&JsonReader::Member(root, "L\0x"), &JsonReader::Member(root, "L"));
    EXPECT_EQ(&JsonReader::Member(root, std::string_view("L\0x", 3)), &JsonReader::NullNode());
    EXPECT_EQ(&JsonReader::Member(nullptr, "L"), &JsonReader::NullNode());
    EXPECT_EQ(JsonReader::Element(root, 3).integer, 2);
    EXPECT_EQ(&JsonReader::Element(root, 5), &JsonReader::NullNode());
    EXPECT_EQ(&JsonReader::Element(root, -1), &JsonReader::NullNode());
    EXPECT_EQ(&JsonReader::Element(nullptr, 0), &JsonReader::NullNode());

    JsonTree array = JsonReader::Parse(R"([{"L":1},2])");
    // A member look-up on an array finds nothing, even though an element inside it has the key;
    // the search does not go down a level.
    EXPECT_EQ(&JsonReader::Member(array.Root(), "L"), &JsonReader::NullNode());
    EXPECT_EQ(JsonReader::Member(&JsonReader::Element(array.Root(), 0), "L").integer, 1);
    const JsonNode& none = JsonReader::NullNode();
    EXPECT_EQ(none.kind, JsonKind::Null);
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.firstChild, nullptr);
}

TEST(JsonReader, FailuresWriteOneDiagnosticLine) {
    struct Case {
        std::string text;
        std::string diagnostic;
    };
    const Case cases[] = {
        {R"({"a":})", "JSON PARSE ERROR (334): unexpected chars at }"},
        {R"({"a" 1})", "JSON PARSE ERROR (193): unexpected chars at 1}"},
        {"{a:1}", "JSON PARSE ERROR (222): unexpected chars at a:1}"},
        {"", "JSON PARSE ERROR (235): unexpected end of text at "},
        {"[1,", "JSON PARSE ERROR (235): unexpected end of text at "},
        {"{\"a\":1", "JSON PARSE ERROR (226): unexpected chars at "},
        {R"({"a":"x)", "JSON PARSE ERROR (163): no closing quote for string at x"},
        {R"({"a\n":"x\t)", "JSON PARSE ERROR (163): no closing quote for string at x\\t"},
        {"/* x", "JSON PARSE ERROR (177): endless comment at /* x"},
        {"/*", "JSON PARSE ERROR (171): endless comment at /*"},
        {"/*/", "JSON PARSE ERROR (177): endless comment at /*/"},
        {"// x", "JSON PARSE ERROR (319): endless comment at // x"},
        {"{// x", "JSON PARSE ERROR (207): endless comment at // x"},
        {"/x", "JSON PARSE ERROR (329): unexpected chars at /x"},
        {"{/x", "JSON PARSE ERROR (217): unexpected chars at /x"},
        {R"({"a":08})", "JSON PARSE ERROR (222): unexpected chars at 8}"},
        {"[-]", "JSON PARSE ERROR (275): invalid number at -]"},
        {"[tru]", "JSON PARSE ERROR (297): unexpected chars at tru]"},
        {"[fals]", "JSON PARSE ERROR (305): unexpected chars at fals]"},
        {"[nul]", "JSON PARSE ERROR (312): unexpected chars at nul]"},
        {"+1", "JSON PARSE ERROR (334): unexpected chars at +1"},
        {"\x80", "JSON PARSE ERROR (334): unexpected chars at \x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CaptureStderr();
        JsonTree tree = JsonReader::Parse(c.text);
        // The whole captured output is compared, so a second line or a missing line end fails as
        // well.
        EXPECT_EQ(GetCapturedStderr(), c.diagnostic + "\n");
        EXPECT_EQ(tree.Root(), nullptr);
    }
}

TEST(JsonReader, ClosingBracketFirstGivesNoRootSilently) {
    CaptureStderr();
    JsonTree tree = JsonReader::Parse(" ]");
    // A closing bracket before any value ends the reading without an error, unlike the empty text
    // above, so a null root alone does not mean that a message was written.
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(tree.Root(), nullptr);
}

TEST(JsonReader, BoundsTheNestingDepth) {
    const int depth = JsonReader::kMaxDepth;
    // Exactly kMaxDepth open arrays are accepted and one more is refused, so the limit itself is
    // still legal.
    const std::string deepest = std::string(depth, '[') + std::string(depth, ']');
    EXPECT_NE(JsonReader::Parse(deepest).Root(), nullptr);
    const std::string tooDeep = "[" + deepest + "]";
    // Capture begins after the accepted text has been parsed, so the output belongs to the refused
    // one.
    CaptureStderr();
    EXPECT_EQ(JsonReader::Parse(tooDeep).Root(), nullptr);
    EXPECT_NE(GetCapturedStderr().find("nesting too deep"), std::string::npos);
}

TEST(JsonReader, KeepsTheCallersTextAndReleases) {
    // Has escapes in a key, in a value and in a nested object, so a reader that decoded strings
    // inside the caller's buffer would change the text.
    const std::string original = R"({"k\"ey":"va\nl\u0041e","x":[1,{"y":"\\"}]})";
    std::string text = original;
    JsonTree tree = JsonReader::Parse(text);
    EXPECT_EQ(text, original);
    EXPECT_STREQ(Member(tree, "k\"ey").text, "va\nl\\u0041e");
    // Empties the tree before its scope ends; the null root afterwards shows that nothing can be
    // reached through it.
    JsonReader::Release(tree);
    EXPECT_EQ(tree.Root(), nullptr);
}

TEST(JsonReader, BuildsLargeTreesInTextOrder) {
    std::string text = "[";
    // Leaves a comma after the last number, which must not add a 5,001st element.
    for (int i = 0; i < 5000; ++i) text += std::to_string(i) + ",";
    text += "]";
    JsonTree tree = JsonReader::Parse(text);
    ASSERT_NE(tree.Root(), nullptr);
    ASSERT_EQ(tree.Root()->count, 5000);
    int expected = 0;
    for (const JsonNode* n = tree.Root()->firstChild; n; n = n->nextSibling) EXPECT_EQ(n->integer, expected++);
    // The loop above follows firstChild and nextSibling, so lastChild needs its own check.
    EXPECT_EQ(tree.Root()->lastChild->integer, 4999);
}

TEST(JsonReader, ReadsMegabytesOfRealsWhole) {
    // Reals of the forms that the short decimal scan leaves to the general one.
    const char* forms[] = {"1.25e-1", "-0.12345678901234567", "3E2"};
    // Each value has the index of its form, and the compiler's reading of the literal is the
    // expected double. Comparison is exact, so a last-digit rounding error would fail.
    const double values[] = {0.125, -0.12345678901234567, 300};
    const int count = 150'000;
    std::string text = R"({"X":50.5,"list":[)";
    for (int i = 0; i < count; ++i) text += std::string(i ? "," : "") + forms[i % 3];
    text += "]}";
    // Three forms and their commas take 7 + 20 + 3 + 3 = 33 characters, so 50,000 rounds give
    // about 1,650,000. The check keeps the text this large if the forms are changed.
    ASSERT_GT(text.size(), 1'600'000u);
    JsonTree tree = JsonReader::Parse(text);
    ASSERT_NE(tree.Root(), nullptr);
    const JsonNode& list = JsonReader::Member(tree.Root(), "list");
    ASSERT_EQ(list.count, count);
    int i = 0;
    // ASSERT stops at the first mismatch and prints its index, where EXPECT could report up to
    // 150,000.
    for (const JsonNode* n = list.firstChild; n; n = n->nextSibling, ++i) ASSERT_EQ(n->real, values[i % 3]) << i;
    // X was read ahead of the long list, so this shows that an early node is still intact after
    // the tree has grown.
    EXPECT_EQ(JsonReader::Member(tree.Root(), "X").real, 50.5);
}

TEST(MemberNumber, ReadsOnlyNumbers) {
    JsonTree tree =
        JsonReader::Parse(R"({"i":7,"r":2.5,"s":"50","t":true,"f":false,"n":null,"o":{"a":1},"a":[1],"x":-1e999})");
    // Anything but a number reads as 0: the string "50" is not converted, and true gives 0
    // although its node holds the integer 1. An infinite real passes through unchanged, so callers
    // must expect one.
    const struct {
        const char* key;
        double expected;
    } cases[] = {{"i", 7}, {"r", 2.5}, {"s", 0}, {"t", 0},       {"f", 0},
                 {"n", 0}, {"o", 0},   {"a", 0}, {"missing", 0}, {"x", -HUGE_VAL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(MemberNumber(tree.Root(), c.key), c.expected);
    }
    // A failed parse leaves a null root, and it can be passed on without a test.
    EXPECT_EQ(MemberNumber(nullptr, "i"), 0);
}

}  // namespace
}  // namespace verdal
