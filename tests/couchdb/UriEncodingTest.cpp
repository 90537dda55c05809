#include "couchdb/UriEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

struct EncodingCase {
    std::string input;
    std::string expected;
};

class EncodeURIComponentTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodeURIComponentTest, EncodesUtf8BytesOfOneComponent) {
    EXPECT_EQ(EncodeURIComponent(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeURIComponentTest,
                         testing::Values(EncodingCase{"org.couchdb.user:anna", "org.couchdb.user%3Aanna"},
                                         EncodingCase{"a b/c", "a+b%2Fc"}, EncodingCase{"\xC3\xBC", "%C3%BC"},
                                         EncodingCase{"job#1?x", "job%231%3Fx"},
                                         EncodingCase{"\"org.couchdb.user\"", "%22org.couchdb.user%22"},
                                         EncodingCase{"AZaz09!'()*-._~", "AZaz09!'()*-._~"},
                                         EncodingCase{"+&=%", "%2B%26%3D%25"},
                                         EncodingCase{std::string("a\0b", 3), "a%00b"}, EncodingCase{"", ""}));

TEST(EncodeWholeUrlTest, LeavesAnAddressThatNeedsNoEncodingUnchanged) {
    const std::string address = "http://127.0.0.1:5984/db/_design/d/_show/s/id-1?x=1&y=%22a%22#top";
    EXPECT_EQ(EncodeWholeUrl(address), address);
}

TEST(EncodeWholeUrlTest, EncodesBlanksAndBytesThatCannotStandInAnAddress) {
    EXPECT_EQ(EncodeWholeUrl("http://h/a b/\xC3\xBC\"<>"), "http://h/a%20b/%C3%BC%22%3C%3E");
}

TEST(EncodePathSegmentTest, KeepsTheSegmentOneSegment) {
    EXPECT_EQ(EncodePathSegment("logo a/b+c.png"), "logo%20a%2Fb%2Bc.png");
    EXPECT_EQ(EncodePathSegment("100%"), "100%25");
    EXPECT_EQ(EncodePathSegment("job:1@x"), "job:1@x");
}

}  // namespace
}  // namespace mv
