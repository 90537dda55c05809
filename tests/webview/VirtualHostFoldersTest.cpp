/*
 * Checks how URLs of a mapped host name turn into files of a folder, which status and content type
 * come back, and which paths are refused. The fixture builds one folder tree with a mapped part
 * and a file beside it, and the cases ask for both through differently written URLs. Content type
 * detection is also tested directly, without any files.
 */
#include "app/webview/VirtualHostFolders.h"

#include <gtest/gtest.h>

#include "TempFolder.h"

namespace mv::webview {
namespace {

using testing::TempFolder;

// Only "printout" is mapped; "secret.txt" lies one level above it and is what the refused URLs try
// to reach.
class VirtualHostFoldersTest : public ::testing::Test {
protected:
    VirtualHostFoldersTest() {
        root.Write("printout/report.html", "<p>hi</p>");
        // There is no extension here, so "image/png" can only come from these eight signature
        // bytes.
        root.Write("printout/company_logo", std::string("\x89PNG\r\n\x1a\n", 8) + "rest");
        root.Write("printout/sub dir/page_1.pdf", "%PDF-1.7");
        root.Write("secret.txt", "outside");
        // The link itself lies inside the mapped folder, so a check of the path's text alone would
        // let it through.
        std::filesystem::create_symlink(root.Path() / "secret.txt", root.Path() / "printout" / "link.txt");
        folders.Map("Resources", root.Path() / "printout");
    }
    TempFolder root;
    VirtualHostFolders folders;
};

TEST_F(VirtualHostFoldersTest, ServesFilesOfTheFolderAndRefusesAnythingOutside) {
    struct Case {
        const char* url;
        int status;
        const char* contentType;
    };
    // A path that leaves the folder gives 403, a missing file or unknown host 404.
    // "sub%20dir/..%2F..%2Fsecret.txt" decodes to "sub dir/../../secret.txt", which goes down one
    // level and up two, ending outside "printout". Query and fragment are not part of the file
    // name, and an escape that is not hexadecimal is refused.
    const Case cases[] = {
        {"http://resources/report.html", 200, "text/html; charset=utf-8"},
        {"https://resources/company_logo?v=2", 200, "image/png"},
        {"http://resources/sub%20dir/page_1.pdf#page=1", 200, "application/pdf"},
        {"http://resources/missing.png", 404, ""},
        {"http://resources/..%2Fsecret.txt", 403, ""},
        {"http://resources/sub%20dir/..%2F..%2Fsecret.txt", 403, ""},
        {"http://resources/link.txt", 403, ""},  // a link that leads outside
        {"http://resources/%2e%2e/secret.txt", 403, ""},
        {"http://resources/bad%zz", 403, ""},
        {"http://other/report.html", 404, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        FolderResponse response = folders.Respond(c.url);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.contentType, c.contentType);
        if (c.status != 200) {
            EXPECT_TRUE(response.body.empty());
        }
    }
    EXPECT_EQ(folders.Respond("http://resources/report.html").body, "<p>hi</p>");
}

TEST_F(VirtualHostFoldersTest, ServesAFolderGivenWithATrailingSeparator) {
    VirtualHostFolders withSlash;
    // In std::filesystem a trailing separator adds an empty last element to the path, which can
    // upset a comparison of folder and file element by element; so one served and one refused file
    // are both tried.
    withSlash.Map("Resources", (root.Path() / "printout").string() + "/");
    EXPECT_EQ(withSlash.Respond("http://resources/company_logo").status, 200);
    EXPECT_EQ(withSlash.Respond("http://resources/..%2Fsecret.txt").status, 403);
}

TEST_F(VirtualHostFoldersTest, KnowsItsHostsInAnyCase) {
    EXPECT_TRUE(folders.Serves("http://resources/x"));
    EXPECT_TRUE(folders.Serves("https://RESOURCES/x"));
    // The whole host has to match, not just its beginning.
    EXPECT_FALSE(folders.Serves("http://resources.example/x"));
    EXPECT_FALSE(folders.Serves("file:///resources/x"));
    ASSERT_EQ(folders.RequestPatterns().size(), 1u);
    EXPECT_EQ(folders.RequestPatterns()[0]["urlPattern"], "*://resources/*");
}

TEST(ContentTypeOf, SniffsFilesWithoutAKnownExtension) {
    EXPECT_EQ(ContentTypeOf("logo", "\xFF\xD8\xFF\xE0"), "image/jpeg");
    EXPECT_EQ(ContentTypeOf("logo", "GIF89a"), "image/gif");
    EXPECT_EQ(ContentTypeOf("logo", "<svg xmlns"), "image/svg+xml");
    // The explicit length of 16 keeps the bytes after the embedded zeros, where "WEBP" stands.
    EXPECT_EQ(ContentTypeOf("logo", std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16)), "image/webp");
    EXPECT_EQ(ContentTypeOf("logo", "???"), "application/octet-stream");
    // A known extension decides before the content does, in any case of letters.
    EXPECT_EQ(ContentTypeOf("x.JPG", "whatever"), "image/jpeg");
}

}  // namespace
}  // namespace mv::webview
