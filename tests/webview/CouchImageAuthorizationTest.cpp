/*
 * Checks which image requests get the database account. The tests give an authorization object an
 * account and a list of press hosts, then ask whether it covers an address, which header it sends
 * and which request patterns it wants paused. The decoding of percent escapes in addresses is
 * checked here as well.
 */
#include "app/webview/CouchImageAuthorization.h"
#include "app/webview/detail/UrlParts.h"

#include <gtest/gtest.h>

namespace mv::webview {
namespace {

TEST(CouchImageAuthorization, CoversOnlyTheCouchPortOfPressHostsAndThisMachine) {
    CouchImageAuthorization authorization("admin", "secret");
    // The mixed case and the IPv6 address without brackets are deliberate: the addresses below
    // write them in lower case and in brackets and must still match.
    authorization.SetPressHosts({"127.0.0.7", "Press-One.local", "fe80::1"});
    struct Case {
        const char* url;
        bool covered;
    };
    // Host and port must both match in the host part itself, so a press host in the query, or as
    // the beginning of a longer name, does not count.
    const Case cases[] = {
        {"http://127.0.0.7:5984/morvena-jobs/job/thumb.png", true},
        {"https://127.0.0.7:5984/db/doc/a.png", true},
        {"http://press-one.local:5984/db/doc/a.png", true},
        {"http://localhost:5984/db/doc/a.png", true},
        {"http://127.0.0.1:5984/db/doc/a.png", true},
        {"http://[::1]:5984/db/a.png", true},
        {"http://[fe80::1]:5984/db/a.png", true},
        {"http://user@127.0.0.7:5984/db/a.png", true},
        {"http://127.0.0.7/db/doc/a.png", false},  // another port
        {"http://127.0.0.7:5985/db/doc/a.png", false},
        {"http://127.0.0.8:5984/db/doc/a.png", false},  // not a press host
        {"http://127.0.0.7.evil.example:5984/a.png", false},
        {"http://evil.example/?h=127.0.0.7:5984", false},
        {"file:///127.0.0.7:5984/a.png", false},
        {"ftp://127.0.0.7:5984/a.png", false},
        {"not an address", false},
    };
    for (const auto& c : cases) EXPECT_EQ(authorization.Covers(c.url), c.covered) << c.url;
}

TEST(CouchImageAuthorization, SendsTheAccountAsBasicCredentials) {
    CouchImageAuthorization authorization("admin", "p:ss");
    ASSERT_TRUE(authorization.HeaderValue().has_value());
    // Base64 of user, colon and password. The password has a colon of its own, which is kept: ten
    // bytes give sixteen characters, two of them padding.
    EXPECT_EQ(*authorization.HeaderValue(), "Basic YWRtaW46cDpzcw==");
}

TEST(CouchImageAuthorization, PausesOnlyImagesOfTheAllowedHosts) {
    CouchImageAuthorization authorization("admin", "secret");
    // One host repeats an address of this machine and one is empty; neither may add a pattern, so
    // three built-in patterns and one press host make four.
    authorization.SetPressHosts({"127.0.0.7", "127.0.0.1", ""});
    std::vector<std::string> patterns;
    for (const auto& pattern : authorization.RequestPatterns()) {
        EXPECT_EQ(pattern["resourceType"], "Image");
        patterns.push_back(pattern["urlPattern"]);
    }
    EXPECT_EQ(patterns, (std::vector<std::string>{"*://localhost:5984/*", "*://127.0.0.1:5984/*", "*://[::1]:5984/*",
                                                  "*://127.0.0.7:5984/*"}));
}

TEST(CouchImageAuthorization, WithoutAnAccountNothingIsSentOrPaused) {
    CouchImageAuthorization authorization("", "");
    EXPECT_FALSE(authorization.HeaderValue().has_value());
    EXPECT_TRUE(authorization.RequestPatterns().empty());
    // Even this machine is not covered when there is no account to send.
    EXPECT_FALSE(authorization.Covers("http://127.0.0.1:5984/db/a.png"));
}

TEST(PercentDecode, DecodesEscapesAndRefusesBrokenOnes) {
    // Hex digits may be in either case, and the dots that result are left as they are, not
    // resolved as a path.
    EXPECT_EQ(detail::PercentDecode("/a%20b/%2e%2E%2Fx"), "/a b/../x");
    EXPECT_EQ(detail::PercentDecode("/%zz"), std::nullopt);
    EXPECT_EQ(detail::PercentDecode("/%2"), std::nullopt);
    // A well-formed escape, refused because it stands for a zero byte.
    EXPECT_EQ(detail::PercentDecode("/a%00b"), std::nullopt);
}

}  // namespace
}  // namespace mv::webview
