// Internals of the library: UTF-16 texts of the boundary, the account in addresses, the
// press-layout walk for lists the stored layout lacks, and the result variable.

#include "detail/LocalServer.h"
#include "detail/PressLayoutUpgrade.h"
#include "detail/ResultTexts.h"
#include "detail/Utf16Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace mv::mvcouch::detail {
namespace {

TEST(Utf16TextTest, ConvertsBothWaysAndReplacesBrokenUnits) {
    struct Case {
        std::u16string utf16;
        std::string utf8;
    } cases[] = {
        {u"", ""},
        {u"plain", "plain"},
        {u"Gr\u00fcn \u20ac", "Gr\xC3\xBCn \xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.utf16.c_str()), c.utf8);
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    }
    EXPECT_EQ(Utf16ToUtf8(nullptr), "");
    const char16_t loneSurrogate[] = {u'a', 0xD800, u'b', 0};
    EXPECT_EQ(Utf16ToUtf8(loneSurrogate),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              u"a\uFFFDb");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD") << "an overlong form is not a character";
}

TEST(LocalServerTest, TheAccountIsPercentEncodedIntoTheAddress) {
    EXPECT_EQ(WithAccount("http://localhost:5986/", "admin", "p@ss:w/rd"),
              "http://admin:p%40ss%3Aw%2Frd@localhost:5986/");
    EXPECT_EQ(WithAccount("http://localhost:5984/", "", "pw"), "http://localhost:5984/");
    EXPECT_EQ(WithAccount("localhost:5984/", "a", "b"), "localhost:5984/");
}

TEST(PressLayoutUpgradeTest, AListTheStoredLayoutLacksIsAllNewAndTheTableGrows) {
    auto stored = CouchJson::parse(R"({"fields": [[[1, 2]]]})");
    auto newer = CouchJson::parse(
        R"({"fields": [[[1, 2], [5, 6]], [[7]]], "fields_default_values": [[[0, 0], ["e", "f"]], [["g"]]]})");
    auto insertions = FindNewFields(newer, stored);
    ASSERT_EQ(insertions.size(), 3u);
    auto values = CouchJson::parse(R"([[["x", "y"]]])");
    ApplyInsertions(values, insertions);
    EXPECT_EQ(values, CouchJson::parse(R"([[["x", "y"], ["e", "f"]], [["g"]]])"));
}

TEST(PressLayoutUpgradeTest, FieldIdsAreComparedAsWholeNumbers) {
    auto stored = CouchJson::parse(R"({"fields": [[[1, 2]]]})");
    auto newer = CouchJson::parse(R"({"fields": [[[1, "2", 3]]], "fields_default_values": [[[0, 0, 0]]]})");
    EXPECT_THROW(FindNewFields(newer, stored), std::runtime_error);
}

TEST(ResultTextTest, TheHeldTextIsReleasedAndTheEmptyTextIsNull) {
    char16_t* variable = static_cast<char16_t*>(std::malloc(4 * sizeof(char16_t)));
    variable[0] = 0;
    StoreResultText(&variable, "ok");
    ASSERT_NE(variable, nullptr);
    EXPECT_EQ(std::u16string(variable), u"ok");
    StoreResultText(&variable, "");
    EXPECT_EQ(variable, nullptr);
    StoreResultText(nullptr, "nowhere");
}

}  // namespace
}  // namespace mv::mvcouch::detail
