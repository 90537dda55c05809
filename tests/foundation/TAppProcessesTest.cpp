/*
 * Covers the calls that deal with other programs, plus version texts and PNG scaling. Processes
 * are found and ended using a uniquely named child, and commands are run with their output
 * captured and compared byte for byte. Command line splitting and version parsing are tested on
 * their own as well as through the calls that rely on them. The image test needs libpng and is
 * skipped in builds without it.
 */
#include "SleepingChild.h"
#include "TestFolder.h"

#include "foundation/TApp.h"
#include "foundation/detail/CommandRunner.h"
#include "foundation/detail/FileVersion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <regex>

#ifdef MV_TEST_HAVE_PNG
#include <png.h>
#endif

namespace {

using mv::TApp;
using mv::test::TempDir;

TEST(TAppProcesses, IsProcessRunningAndCloseProcessFindTheChildByName) {
    TempDir folder;
    const std::string name = "mv-sleep-" + std::to_string(::getpid()) + "-close";
    mv::test::SleepingChild child(folder.Path(), name);
    ASSERT_GT(child.pid(), 0);
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Asking whether a process runs ignores case, unlike the closing below.
    EXPECT_TRUE(TApp::IsProcessRunning(upper));
    EXPECT_FALSE(TApp::CloseProcess(upper, false));  // closing compares the name exactly
    EXPECT_TRUE(TApp::CloseProcess(name, true));
    // Besides giving the signal, Wait reaps the child. Until then the killed process stays in the
    // system's table as a zombie, so this has to come before the next look-up.
    EXPECT_EQ(child.Wait(), SIGKILL);
    EXPECT_FALSE(TApp::IsProcessRunning(name));
    EXPECT_FALSE(TApp::CloseProcess(name, false));
}

TEST(TAppProcesses, GetDosOutputRunsWithoutShellInTheWorkFolder) {
    TempDir folder;
    struct Case {
        std::string commandLine;
        std::string expected;
    };
    // printf repeats its format for each argument, so the bars show where arguments end. The
    // semicolon and $HOME arrive unchanged because no shell reads them. The octal escape makes
    // printf write the single byte E9, which is not valid UTF-8 on its own and comes back as the
    // two-byte form of the Latin-1 letter. An unknown program and an empty command line both give
    // an empty text.
    const Case cases[] = {{"printf \"%s|\" \"a b\" c", "a b|c|"},
                          {"printf \"%s|\" \"a;echo x\" $HOME", "a;echo x|$HOME|"},
                          {"printf \"%s\" \\\"q\\\"", "\"q\""},
                          {"pwd", folder.Path().string() + "\n"},
                          {"printf \"\\351\"", "\xC3\xA9"},
                          {"no-such-program-mv", ""},
                          {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(TApp::GetDosOutput(c.commandLine, folder.Path()), c.expected) << c.commandLine;
    // ls reports the missing folder on its error output, so that has to be captured too.
    EXPECT_NE(TApp::GetDosOutput("ls /no-such-folder-mv", folder.Path()).find("no-such-folder-mv"), std::string::npos);
}

TEST(TAppProcesses, ChildrenStartWithoutTheInstallationSettings) {
    TempDir folder;
    const char* secrets[] = {"MORVENA_COUCH_PASSWORD", "MORVENA_COUCH_USER", "MORVENA_DEFAULT_USER_PASSWORD"};
    for (const char* name : secrets) ::setenv(name, "child-must-not-see", 1);
    ::setenv("MV_CHILD_PROBE", "kept", 1);
    const std::string seen = TApp::GetDosOutput("env", folder.Path());
    // Cleared before the checks, so the values do not reach later tests whatever the outcome.
    for (const char* name : secrets) ::unsetenv(name);
    ::unsetenv("MV_CHILD_PROBE");

    EXPECT_NE(seen.find("MV_CHILD_PROBE=kept\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("child-must-not-see"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("MORVENA_"), std::string::npos) << seen;
}

TEST(CommandRunner, SplitCommandLineGroupsQuotedBlanks) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(mv::detail::SplitCommandLine("  a  b\tc "), (Args{"a", "b", "c"}));
    // Quotes keep blanks together, an empty pair makes an empty argument, and a quoted part inside
    // a word joins it: c"d e" becomes cd e.
    EXPECT_EQ(mv::detail::SplitCommandLine("\"a b\" \"\" c\"d e\""), (Args{"a b", "", "cd e"}));
    // A quote after a backslash is an ordinary character and groups nothing.
    EXPECT_EQ(mv::detail::SplitCommandLine("say \\\"hi\\\""), (Args{"say", "\"hi\""}));
    EXPECT_EQ(mv::detail::SplitCommandLine(""), Args{});
}

TEST(TAppVersion, FileVersionDropsAZeroBuildNumber) {
    // A zero is dropped in the fourth place alone: 1, 0, 1, 0 gives 1.0.1, while the third zero
    // stays in 65535.1.0.7.
    const std::pair<mv::detail::FileVersion, const char*> cases[] = {
        {{1, 0, 1, 0}, "1.0.1"}, {{2, 3, 4, 5}, "2.3.4.5"}, {{0, 0, 0, 0}, "0.0.0"}, {{65535, 1, 0, 7}, "65535.1.0.7"}};
    for (auto [version, expected] : cases) EXPECT_EQ(mv::detail::FormatFileVersion(version), expected);
    // Parts that are left out count as zero.
    EXPECT_EQ(mv::detail::ParseFileVersion("1.2"), (mv::detail::FileVersion{1, 2, 0, 0}));
    // Empty parts, letters and a fifth part are refused, and so is 70000, which exceeds the 16-bit
    // limit of 65535.
    for (const char* bad : {"", "1.", "a.b", "1.2.3.4.5", "70000.1", "1..2"})
        EXPECT_FALSE(mv::detail::ParseFileVersion(bad)) << bad;
}

TEST(TAppVersion, OwnProgramHasTheProjectVersionOtherFilesNone) {
    const std::string own = TApp::GetAppVersion();
    EXPECT_TRUE(std::regex_match(own, std::regex(R"(\d+\.\d+\.\d+(\.\d+)?)"))) << own;
    // This link leads to the running program, so naming a file and naming none must agree.
    EXPECT_EQ(TApp::GetAppVersion("/proc/self/exe"), own);
    // An existing file without version data and a missing file get the same answer.
    EXPECT_EQ(TApp::GetAppVersion("/bin/sh"), "Err.0");
    EXPECT_EQ(TApp::GetAppVersion("/no/such/file"), "Err.0");
}

#ifdef MV_TEST_HAVE_PNG
bool WritePng(const std::filesystem::path& file, png_uint_32 width, png_uint_32 height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // The size macro works from the width, height and format, so these have to be set first. For 5
    // x 4 pixels of four bytes each it gives 80 bytes.
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image), 0x80);
    return png_image_write_to_file(&image, file.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// Reads just the header and answers 0 x 0 for a file that is no readable PNG. Since the read is
// never finished, the image has to be freed here.
std::pair<png_uint_32, png_uint_32> PngSize(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.c_str())) return {0, 0};
    auto size = std::make_pair(image.width, image.height);
    png_image_free(&image);
    return size;
}
#endif

TEST(TAppImage, ResizePNGImageScalesToTheHeightRoundingHalfToEven) {
#ifdef MV_TEST_HAVE_PNG
    TempDir folder;
    ASSERT_TRUE(WritePng(folder.Path() / "in.png", 5, 4));
    struct Case {
        int newHeight;
        std::pair<png_uint_32, png_uint_32> expected;
    };
    // 5 x 4 to height 2: width 2.5 rounds to 2; to height 6: 7.5 rounds to 8.
    const Case cases[] = {{2, {2, 2}}, {6, {8, 6}}, {4, {5, 4}}, {1, {1, 1}}};
    // Each round writes the same output file, so an existing one must be replaced. Height 1 gives
    // a width of 1.25, rounded to 1.
    for (const auto& c : cases) {
        ASSERT_TRUE(TApp::ResizePNGImage(folder.Path() / "in.png", c.newHeight, folder.Path() / "out.png"))
            << c.newHeight;
        EXPECT_EQ(PngSize(folder.Path() / "out.png"), c.expected) << c.newHeight;
    }
    EXPECT_FALSE(TApp::ResizePNGImage(folder.Path() / "in.png", 0, folder.Path() / "out.png"));
    EXPECT_FALSE(
        TApp::ResizePNGImage(mv::test::WriteIn(folder, "text.png", "not an image"), 2, folder.Path() / "out.png"));
    // An output folder that does not exist is reported as failure and not as an exception.
    EXPECT_FALSE(TApp::ResizePNGImage(folder.Path() / "in.png", 2, folder.Path() / "missing" / "out.png"));
#else
    GTEST_SKIP() << "built without libpng";
#endif
}

}  // namespace
