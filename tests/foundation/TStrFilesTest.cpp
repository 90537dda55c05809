/*
 * Checks how texts get from files and named resources into UTF-8 and back to disk. Tests put raw
 * bytes into the fixture's temporary folder, call TStr and compare the result, reading saved files
 * back with ReadFile rather than TStr. The saving tests share one rule: a save replaces the whole
 * content, or it throws and leaves the old content in place. Several of them end by counting the
 * folder's entries, which would reveal a leftover temporary file.
 */
#include "TestFolder.h"

#include "foundation/AnsiText.h"
#include "foundation/Resources.h"
#include "foundation/TStr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using mv::TStr;
using mv::test::ReadFile;
using mv::test::TempDir;

/// The 8-bit code page follows the locale; the C.UTF-8 locale has none and means CP1252.
class TStrFiles : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("LC_ALL", "C.UTF-8", 1); }
    void TearDown() override { ::unsetenv("LC_ALL"); }
    TempDir folder_;
};

// A file counts as UTF-8 only as a whole; otherwise its bytes are taken as CP1252 characters. A
// lone E9 opens a UTF-8 sequence that nothing continues, so it is read as é, which is C3 A9.
TEST_F(TStrFiles, ReadUnicodeSafeDecodesUtf8ElseEightBitText) {
    struct Case {
        const char* label;
        // std::string with a given length, since a zero byte would end a plain literal. The 8-bit
        // row has 9 bytes and its result stops before the zero; the valid UTF-8 row keeps its
        // zero.
        std::string bytes;
        std::string expected;
    };
    // The last row spells a surrogate in three bytes, which UTF-8 forbids; byte by byte it becomes
    // í, a no-break space and €.
    const Case cases[] = {{"utf8", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
                          {"latin byte", "\xE9", "\xC3\xA9"},
                          {"bom kept", "\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
                          {"empty", "", ""},
                          {"8-bit stops at zero", std::string("caf\xE9\0tail", 9), "caf\xC3\xA9"},
                          {"utf8 keeps zero", std::string("a\0b", 3), std::string("a\0b", 3)},
                          {"euro sign of cp1252", "\x80", "\xE2\x82\xAC"},
                          {"undefined cp1252 byte", "\x81", "\xC2\x81"},
                          {"overlong is not utf8", "\xC0\xAF", "\xC3\x80\xC2\xAF"},
                          {"surrogate is not utf8", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"}};
    for (const auto& c : cases)
        EXPECT_EQ(TStr::ReadUnicodeSafe(mv::test::WriteIn(folder_, "f.txt", c.bytes)), c.expected) << c.label;
}

TEST_F(TStrFiles, ReadUnicodeSafeNamesTheFileInItsFailure) {
    const auto missing = folder_.Path() / "missing.json";
    try {
        TStr::ReadUnicodeSafe(missing);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        // rfind with start 0 can match at the front alone, so this is a prefix test.
        EXPECT_EQ(std::string(e.what()).rfind("Error reading file " + missing.string() + ": ", 0), 0u) << e.what();
        EXPECT_NE(std::string(e.what()).find("No such file"), std::string::npos) << e.what();
    }
    // On Linux a folder can be opened for reading and fails only when it is read, so this covers
    // an error after the open.
    EXPECT_THROW(TStr::ReadUnicodeSafe(folder_.Path()), std::runtime_error);
}

TEST_F(TStrFiles, WriteUnicodeSafeWritesUtf8WithoutBomAndReplacesContent) {
    const auto file = folder_.Path() / "doc.json";
    TStr("\xC3\xA9").WriteUnicodeSafe(file);
    EXPECT_EQ(ReadFile(file), "\xC3\xA9");
    TStr("{}").WriteUnicodeSafe(file);
    EXPECT_EQ(ReadFile(file), "{}");
    TStr("").WriteUnicodeSafe(file);
    EXPECT_EQ(ReadFile(file), "");
    EXPECT_EQ(TStr::ReadUnicodeSafe(file), "");
}

TEST_F(TStrFiles, WriteUnicodeSafeLeavesNoTemporaryAndKeepsPermissions) {
    const auto file = mv::test::WriteIn(folder_, "doc.json", "old");
    ::chmod(file.c_str(), 0640);
    TStr("new").WriteUnicodeSafe(file);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file-type bits of st_mode. 0640 differs from the usual modes of new
    // files, 0644 and 0600, so a replacement that did not take over the old mode is noticed.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder_.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(TStrFiles, WriteUnicodeSafeFailureKeepsTheEarlierContent) {
    EXPECT_THROW(TStr("x").WriteUnicodeSafe(folder_.Path() / "no-such-folder" / "doc.json"),
                 std::filesystem::filesystem_error);
    // A folder in the target's place cannot be replaced; nothing of the attempt stays beside it.
    std::filesystem::create_directory(folder_.Path() / "taken");
    mv::test::WriteIn(folder_, "taken/inner.txt", "keep");
    EXPECT_THROW(TStr("x").WriteUnicodeSafe(folder_.Path() / "taken"), std::filesystem::filesystem_error);
    EXPECT_EQ(ReadFile(folder_.Path() / "taken" / "inner.txt"), "keep");
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder_.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(TStrFiles, WriteUnicodeSafeThatFailsMidwayKeepsTheOldContentWhole) {
    const auto file = mv::test::WriteIn(folder_, "doc.json", "old content");
    // A file-size limit makes the write fail after 16 bytes, as a full disk would.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Going over the limit raises SIGXFSZ, which ends the process by default; with the signal
    // ignored the write returns an error instead.
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit small = previous;
    // Lowers the soft limit only: an unprivileged process could not raise a lowered hard limit
    // again.
    small.rlim_cur = 16;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // Kept in a flag and checked after the limit is lifted, because the limit holds for the whole
    // process, not just for this file.
    bool failed = false;
    try {
        TStr(std::string(100, 'n')).WriteUnicodeSafe(file);
    } catch (const std::filesystem::filesystem_error&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_TRUE(failed);
    EXPECT_EQ(ReadFile(file), "old content");
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder_.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(TStrFiles, WriteUnicodeSafeWritesThroughASymbolicLink) {
    const auto target = mv::test::WriteIn(folder_, "target.json", "old");
    std::filesystem::create_symlink(target, folder_.Path() / "link.json");
    // Renaming a new file onto the link's path would turn the link into a plain file and leave the
    // target old; the two checks rule that out.
    TStr("new").WriteUnicodeSafe(folder_.Path() / "link.json");
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.Path() / "link.json"));
    EXPECT_EQ(ReadFile(target), "new");
}

TEST_F(TStrFiles, WriteUnicodeSafeRefusesAReadOnlyFileAndKeepsItsContent) {
    // Root may write any file, so the refusal must come from the file's own mode, not from the kernel.
    const auto file = mv::test::WriteIn(folder_, "doc.json", "keep");
    std::filesystem::create_symlink(file, folder_.Path() / "link.json");
    ::chmod(file.c_str(), 0444);
    // Replacing a file by rename needs write permission on the folder, not on the file, so the
    // mode has to be looked at, through the link as well.
    for (const char* leaf : {"doc.json", "link.json"}) {
        EXPECT_THROW(TStr("new").WriteUnicodeSafe(folder_.Path() / leaf), std::filesystem::filesystem_error) << leaf;
        EXPECT_EQ(ReadFile(file), "keep") << leaf;
    }
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0444u);
    EXPECT_TRUE(std::filesystem::is_symlink(folder_.Path() / "link.json"));
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder_.Path())) ++entries;
    EXPECT_EQ(entries, 2);
}

TEST_F(TStrFiles, WriteUnicodeSafeTakesTheLongestNameTheFileSystemAllows) {
    // 250 + 5 = 255 bytes, the usual limit for one name on Linux. A temporary name made by adding
    // to this one would be too long.
    const auto file = folder_.Path() / (std::string(250, 'n') + ".json");
    TStr("first").WriteUnicodeSafe(file);
    TStr("second").WriteUnicodeSafe(file);
    EXPECT_EQ(ReadFile(file), "second");
    int entries = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder_.Path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(TStrFiles, ReadTextResourceDropsLineBreaksAndTabs) {
    struct Case {
        const char* name;
        std::string expected;
    };
    // Lookup ignores case. The raw three_lines text holds three line breaks and a tab; the blank
    // after the colon stays.
    const Case cases[] = {{"three_lines", "{\"member\": \"x\"}"},
                          {"THREE_LINES", "{\"member\": \"x\"}"},
                          {"utf16_text", "{\"\xC3\xA9\"}"},
                          {"ansi_text", "[\"caf\xC3\xA9\"]"},
                          {"bom_text", "[\"\xC3\xA9\"]"}};
    for (const auto& c : cases) EXPECT_EQ(TStr::ReadTextResource(c.name), c.expected) << c.name;
}

TEST_F(TStrFiles, MissingResourceRaisesResourceNotFound) {
    EXPECT_THROW(TStr::ReadTextResource("no_such_resource"), mv::EResNotFound);
    EXPECT_THROW(TStr::ReadTextResource("three_lines.json"), mv::EResNotFound);
    EXPECT_FALSE(mv::FindResource(""));
    ASSERT_TRUE(mv::FindResource("Three_Lines"));
    // The raw text still has its breaks and tab: they are dropped in ReadTextResource, not in the
    // lookup.
    EXPECT_EQ(*mv::FindResource("Three_Lines"), "{\n\t\"member\": \"x\"\n}\n");
}

TEST_F(TStrFiles, AnsiRoundTripReplacesCharactersWithoutEightBitForm) {
    EXPECT_EQ(mv::AnsiCodePage(), "CP1252");
    EXPECT_EQ(mv::Utf8ToAnsi("caf\xC3\xA9 \xE2\x82\xAC"), "caf\xE9 \x80");
    // One question mark per character, not per byte: E4 B8 AD give a single one.
    EXPECT_EQ(mv::Utf8ToAnsi("\xE4\xB8\xAD!"), "?!");
    // The literal is split because a hex escape takes in every hex digit that follows, and the e
    // would join 9F.
    EXPECT_EQ(mv::AnsiToUtf8(mv::Utf8ToAnsi("Stra\xC3\x9F"
                                            "e")),
              "Stra\xC3\x9F"
              "e");
}

}  // namespace
