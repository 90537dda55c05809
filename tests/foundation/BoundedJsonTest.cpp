/*
 * Checks the depth-limited JSON readers against the library's own parser: the same values for good
 * texts, the same exception types for bad ones, and a refusal once the nesting passes the bound.
 * The throwing reader, the one that answers a discarded value and the one that reports line and
 * column are fed similar texts, so a change to one shows up beside the others. Nested supplies
 * texts of an exact depth.
 */
#include "foundation/BoundedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

// Arrays stand at even levels and objects at odd ones, so both kinds count towards the depth:
// Nested(3) gives [{"k":[1]}]. The closing loop runs backwards to match the brackets. The text has
// no spaces, so it can be compared directly with a compact dump.
std::string Nested(int depth, const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += i % 2 ? R"({"k":)" : "[";
    text += inner.empty() ? "1" : inner;
    for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
    return text;
}

TEST(BoundedJsonTest, ReadsWhatTheLibraryReads) {
    const char* texts[] = {
        R"({"b":1,"a":[true,false,null,-5,18446744073709551615,2.5e-3,"x\u00e9\"y"],"o":{}})",
        R"({"k":1,"k":2,"z":[[],[{}]]})",  // a repeated member keeps its first place and last value
        R"("just a string")",
        "  42  ",
        "[]",
    };
    for (const char* text : texts) {
        EXPECT_EQ(ParseBoundedJson(text), nlohmann::ordered_json::parse(text)) << text;
        EXPECT_EQ(ParseBoundedJson<nlohmann::json>(text), nlohmann::json::parse(text)) << text;
        // Equality treats 1 and 1.0 as the same number; the dumped texts also tell the number
        // types apart.
        EXPECT_EQ(ParseBoundedJson(text).dump(), nlohmann::ordered_json::parse(text).dump()) << text;
    }
}

TEST(BoundedJsonTest, RefusesTextsNestedDeeperThanTheBound) {
    // The bound itself is still allowed; one level more is not.
    EXPECT_EQ(ParseBoundedJson(Nested(kMaxJsonDepth)).dump(), Nested(kMaxJsonDepth));
    for (int depth : {kMaxJsonDepth + 1, 300'000}) {
        try {
            ParseBoundedJson(Nested(depth));
            ADD_FAILURE() << depth << " levels were read";
        } catch (const EJsonTooDeep& error) {
            EXPECT_STREQ(error.what(), "JSON text nested deeper than 512 levels");
        }
        EXPECT_TRUE(TryParseBoundedJson(Nested(depth)).is_discarded()) << depth;
    }
    // Brackets inside strings do not nest.
    EXPECT_EQ(ParseBoundedJson<nlohmann::json>(Nested(3, '"' + std::string(1000, '[') + '"')).dump(),
              Nested(3, '"' + std::string(1000, '[') + '"'));
    // The second argument replaces the default bound: two levels pass with 2, three do not.
    EXPECT_NO_THROW(ParseBoundedJson("[[1]]", 2));
    EXPECT_THROW(ParseBoundedJson("[[[1]]]", 2), EJsonTooDeep);
}

TEST(BoundedJsonTest, TextsThatAreNotJsonFailAsTheLibrarysOwnDo) {
    for (const char* text : {"", "{", "[1,]", "{\"a\" 1}", "1 2", "nul"}) {
        EXPECT_THROW(ParseBoundedJson(text), nlohmann::json::parse_error) << text;
        EXPECT_TRUE(TryParseBoundedJson(text).is_discarded()) << text;
    }
    // The text is valid JSON, but the number exceeds a double, so the library throws another
    // exception type than for bad syntax.
    EXPECT_THROW(ParseBoundedJson("1e999"), nlohmann::json::out_of_range);
    EXPECT_TRUE(TryParseBoundedJson("1e999").is_discarded());
}

// A person mending a hand-edited file needs the line and column, also where the library's own
// error has no position (a number too large).
TEST(BoundedJsonTest, ADocumentThatIsNotJsonIsToldWithLineAndColumn) {
    const std::pair<std::string, std::string> cases[] = {
        {"{\n  \"a\": 1,\n}",
         "line 3, column 1: syntax error while parsing object key - unexpected '}'; expected "
         "string literal"},
        {"{\"zoom\": 1e400}", "line 1, column 14: number overflow parsing '1e400'"},
        {"[\n[\n",
         "line 3, column 0: syntax error while parsing value - unexpected end of input; expected '[', "
         "'{', or a literal"},
        {"[[[1]]]", "JSON text nested deeper than 2 levels"},
    };
    for (const auto& [text, message] : cases) {
        try {
            ParseJsonDocument(text, 2);
            ADD_FAILURE() << text;
        } catch (const EJsonText& e) {
            EXPECT_EQ(std::string(e.what()), message) << text;
        }
    }
    EXPECT_EQ(ParseJsonDocument(R"({"a": [1]})"), nlohmann::ordered_json::parse(R"({"a": [1]})"));
}

}  // namespace
}  // namespace mv
