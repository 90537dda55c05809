/*
 * Exercises the file helpers of the application class on real temporary folders: sizes, deletion,
 * log clean-up, job file listing and name building. The selection rules behind the listing and the
 * clean-up, such as running totals, ages and masks, are also tested directly with plain values,
 * where edge cases need no files. Several tests keep a second folder outside the one under test
 * and link to it, so that a helper that follows links is caught by a changed total or a lost file.
 */
#include "TestFolder.h"

#include "foundation/NumberFormat.h"
#include "foundation/TApp.h"
#include "foundation/detail/CouchInstall.h"
#include "foundation/detail/FileSelection.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

namespace {

namespace fs = std::filesystem;
using mv::TApp;
using mv::test::TempDir;

// Moves the modification time into the past, so that age limits can be tested without waiting.
void Age(const fs::path& file, std::chrono::hours age) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - age);
}

TEST(TAppFiles, FileSizeAnswersMinusOneForAMissingFile) {
    TempDir folder;
    EXPECT_EQ(TApp::FileSize(folder.Path() / "missing"), -1);
    EXPECT_EQ(TApp::FileSize(mv::test::WriteIn(folder, "empty", "")), 0);
    EXPECT_EQ(TApp::FileSize(mv::test::WriteIn(folder, "five", "12345")), 5);
    // A folder exists, so it answers 0 like an empty file and not the -1 of a missing one.
    EXPECT_EQ(TApp::FileSize(folder.Path()), 0);
}

TEST(TAppFiles, BytesToDisplayPicksUnitAndDecimalsBySize) {
    // Fixes the decimal mark and the thousands mark, in that order, so the expected texts do not
    // depend on the user's locale. The setting outlives this test, which is why the user's format
    // is put back at the end.
    mv::SetProgramNumberFormat({".", ","});
    // Values below 10 get two decimals, below 100 one, and from 100 on none: 15728640 / 1048576 =
    // 15 gives "15.0 MB". The unit is chosen before rounding, so 1048575 bytes stay in KB and show
    // as 1,024. GB is the largest unit here, so 1099511627776 bytes become 1,024 GB.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0 bytes"},           {500, "500 bytes"},         {1023, "1,023 bytes"}, {1024, "1.00 KB"},
        {1536, "1.50 KB"},        {10240, "10.0 KB"},         {102400, "100 KB"},    {1048575, "1,024 KB"},
        {1048576, "1.00 MB"},     {15728640, "15.0 MB"},      {524288000, "500 MB"}, {1073741824, "1.00 GB"},
        {161061273600, "150 GB"}, {1099511627776, "1,024 GB"}};
    for (auto [bytes, expected] : cases) EXPECT_EQ(TApp::BytesToDisplay(bytes), expected) << bytes;
    mv::SetProgramNumberFormat({",", "."});
    EXPECT_EQ(TApp::BytesToDisplay(1536), "1,50 KB");
    EXPECT_EQ(TApp::BytesToDisplay(1023), "1.023 bytes");
    mv::SetProgramNumberFormat(mv::UserNumberFormat());
}

TEST(TAppFiles, GetDirSizeCountsFilesAtEveryDepthButNoLinks) {
    TempDir folder, outside;
    mv::test::WriteIn(folder, "a", "123");
    fs::create_directories(folder.Path() / "sub" / "deeper");
    mv::test::WriteIn(folder, "sub/b", "4567");
    mv::test::WriteIn(folder, "sub/deeper/c", "89");
    fs::create_symlink(mv::test::WriteIn(outside, "big", std::string(1000, 'x')), folder.Path() / "link");
    // The files add up to 3 + 4 + 2 = 9 bytes; following the link would add its target's 1000.
    EXPECT_EQ(TApp::GetDirSize(folder.Path(), false), 9);
    EXPECT_EQ(TApp::GetDirSize(folder.Path(), true), 9);
    EXPECT_EQ(TApp::GetDirSize(folder.Path() / "missing", true), 0);
}

TEST(TAppFiles, DeleteDirRemovesTheTreeButNeverFollowsLinks) {
    TempDir folder, outside;
    const auto kept = mv::test::WriteIn(outside, "keep.txt", "x");
    const auto root = folder.Path() / "root";
    fs::create_directories(root / "sub" / "deeper");
    mv::test::WriteIn(folder, "root/a", "1");
    mv::test::WriteIn(folder, "root/sub/deeper/b", "2");
    // Placed two levels down, so the recursion itself has to recognise a link and remove it
    // without entering it.
    fs::create_directory_symlink(outside.Path(), root / "sub" / "link");

    // With true the folder is emptied but stays; with false, further down, it goes as well.
    TApp::DeleteDir(root, true);
    EXPECT_TRUE(fs::exists(root));
    EXPECT_TRUE(fs::is_empty(root));
    EXPECT_TRUE(fs::exists(kept));

    TApp::DeleteDir(root, false);
    EXPECT_FALSE(fs::exists(root));
    TApp::DeleteDir(folder.Path() / "missing", false);  // passes over silently
}

TEST(TAppFiles, DeleteDirOfALinkRemovesAtMostTheLinkNeverItsTarget) {
    TempDir folder, outside;
    const auto kept = mv::test::WriteIn(outside, "keep.txt", "x");
    fs::create_directory(outside.Path() / "sub");
    const auto link = folder.Path() / "link";
    fs::create_directory_symlink(outside.Path(), link);
    // A trailing slash makes the system resolve the link to its target, so the same link is tried
    // in both spellings; the slashed one could otherwise empty the outside folder.
    for (const auto& given : {link, fs::path(link.string() + "/")}) {
        TApp::DeleteDir(given, true);
        EXPECT_TRUE(fs::is_symlink(link)) << given;
        EXPECT_TRUE(fs::exists(kept)) << given;
        EXPECT_TRUE(fs::is_directory(outside.Path() / "sub")) << given;
    }
    TApp::DeleteDir(fs::path(link.string() + "/"), false);
    // symlink_status looks at the link itself, whereas a plain exists would follow it and report
    // on the target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    EXPECT_TRUE(fs::exists(kept));
    EXPECT_TRUE(fs::is_directory(outside.Path() / "sub"));
}

TEST(FileSelection, RunningTotalStopsTheListAtTheFirstFileReachingTheLimit) {
    // The running totals are 40, 110 and 120, which the limits below are chosen around.
    const std::vector<mv::TSearchRecDB> files = {{"job_a", 0, 40, ""}, {"job_b", 0, 70, ""}, {"job_c", 0, 10, ""}};
    auto names = [](const std::vector<mv::TSearchRecDB>& list) {
        std::string joined;
        for (const auto& file : list) joined += file.Name + ",";
        return joined;
    };
    // The total reaches 110 at job_b, so the list ends before it. job_c is left out too, although
    // its 10 bytes would still fit after job_a.
    EXPECT_EQ(names(mv::detail::TakeWhileTotalBelow(files, 100)), "job_a,");
    // A limit of 0 means no limit.
    EXPECT_EQ(names(mv::detail::TakeWhileTotalBelow(files, 0)), "job_a,job_b,job_c,");
    // Reaching the limit exactly already ends the list, here at the first file.
    EXPECT_EQ(names(mv::detail::TakeWhileTotalBelow(files, 40)), "");
    EXPECT_EQ(names(mv::detail::TakeWhileTotalBelow(files, 121)), "job_a,job_b,job_c,");
}

TEST(TAppFiles, GetOldestFilesInFolderListsJobFilesAsRecords) {
    TempDir folder;
    mv::test::WriteIn(folder, "job_1.pdf", std::string(10, 'x'));
    mv::test::WriteIn(folder, "other.txt", "x");
    fs::create_directory(folder.Path() / "job_folder");
    // A missing folder gives an empty JSON array, so callers can parse the answer in this case
    // too.
    EXPECT_EQ(TApp::GetOldestFilesInFolder(folder.Path() / "missing", 0), "[]");
    auto list = nlohmann::ordered_json::parse(TApp::GetOldestFilesInFolder(folder.Path(), 0));
    // The text file lacks the job prefix, and job_folder has the prefix but is a folder, so one
    // record remains.
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["Name"], "job_1.pdf");
    EXPECT_EQ(list[0]["Size"], 10);
    EXPECT_EQ(list[0]["SizeFormatted"], TApp::BytesToDisplay(10));
    EXPECT_TRUE(std::regex_match(list[0]["ModifiedTime"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})")));
    // The order of the keys is part of the result. It can be checked because the text is parsed
    // into ordered_json; plain json would sort the keys.
    std::vector<std::string> keys;
    for (auto& [key, value] : list[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"Name", "ModifiedTime", "Size", "SizeFormatted"}));
    // The one job file has 10 bytes and so reaches the limit of 10 at once.
    EXPECT_EQ(TApp::GetOldestFilesInFolder(folder.Path(), 10), "[]");
}

TEST(FileSelection, AgeIsCutTowardZeroAndMasksMatchLikeWildCards) {
    // Part days are cut, not rounded: 1.58 gives 1. For a file dated in the future -1.5 gives -1,
    // where rounding down would give -2.
    const std::pair<double, int> ages[] = {{0.0, 0}, {-0.4, 0}, {0.6, 0}, {1.0, 1}, {1.58, 1}, {-1.5, -1}};
    for (auto [difference, expected] : ages) EXPECT_EQ(mv::detail::AgeInDays(100.0, 100.0 - difference), expected);
    EXPECT_TRUE(mv::detail::MatchesFileMask("*.log", "a.log"));
    EXPECT_FALSE(mv::detail::MatchesFileMask("*.log", "a.txt"));
    // As in Windows masks, this matches names without a dot too; a plain shell pattern would ask
    // for one.
    EXPECT_TRUE(mv::detail::MatchesFileMask("*.*", "noextension"));
    EXPECT_TRUE(mv::detail::MatchesFileMask("job_??.pdf", "job_12.pdf"));
}

TEST(TAppFiles, ClearLogsDeletesOldMatchingFilesUpToTheMaximum) {
    TempDir folder;
    // Together with the files below this makes five logs ten days old, one text file of the same
    // age that the mask must spare, and one log of today.
    for (int i = 0; i < 5; ++i)
        Age(mv::test::WriteIn(folder, "old" + std::to_string(i) + ".log", "x"), std::chrono::hours(24 * 10));
    Age(mv::test::WriteIn(folder, "old.txt", "x"), std::chrono::hours(24 * 10));
    mv::test::WriteIn(folder, "today.log", "x");
    auto count = [&](const char* extension) {
        int n = 0;
        for (auto& entry : fs::directory_iterator(folder.Path())) n += entry.path().extension() == extension;
        return n;
    };
    // Of the six logs five are older than 5 days, but the maximum of 2 stops the deletion, leaving
    // four.
    TApp::ClearLogs(folder.Path() / "*.log", 5, true, 2);
    EXPECT_EQ(count(".log"), 4);
    // A maximum of 0 lifts the cap: the other three old logs go and today's stays.
    TApp::ClearLogs(folder.Path() / "*.log", 5, true, 0);
    EXPECT_EQ(count(".log"), 1);
    EXPECT_TRUE(fs::exists(folder.Path() / "today.log"));
    // With an age limit of 0 days even a file written today is old enough.
    TApp::ClearLogs(folder.Path() / "*.log", 0, true, 0);
    EXPECT_EQ(count(".log"), 0);
    EXPECT_TRUE(fs::exists(folder.Path() / "old.txt"));
}

TEST(TAppFiles, LogFileNameStampsTheLocalTime) {
    EXPECT_TRUE(std::regex_match(TApp::LogFileName("/var/log/mv", "jobs", "log"),
                                 std::regex(R"(/var/log/mv/\d{8}-\d{6}_jobs\.log)")));
}

TEST(TAppFiles, EncodeValidFileNameReplacesReservedCharacters) {
    EXPECT_EQ(TApp::EncodeValidFileName("a b/c:d"), "a_b_c_d");
    // Seven reserved characters become seven underscores, while the two UTF-8 bytes of the
    // accented letter pass through untouched.
    EXPECT_EQ(TApp::EncodeValidFileName("\\*?\"<>|x\xC3\xA9"), "_______x\xC3\xA9");
}

TEST(CouchInstall, DataFolderFollowsTheFirstInstallationWithCouchjs) {
    TempDir first, second, third;
    fs::create_directories(second.Path() / "bin");
    mv::test::WriteIn(second, "bin/couchjs", "");
    fs::create_directories(third.Path() / "bin");
    mv::test::WriteIn(third, "bin/couchjs", "");
    fs::create_directories(third.Path() / "var" / "lib" / "couchdb");
    // The first folder has no bin/couchjs and is skipped. The second has it but no
    // var/lib/couchdb, so its data folder is answered, even though that folder was not created.
    EXPECT_EQ(mv::detail::CouchDataFolderFrom({first.Path(), second.Path(), third.Path()}),
              (second.Path() / "data").string() + "/");
    // The order of the list decides: the third folder now comes first, and its existing
    // var/lib/couchdb is preferred to data.
    EXPECT_EQ(mv::detail::CouchDataFolderFrom({third.Path(), second.Path()}),
              (third.Path() / "var" / "lib" / "couchdb").string() + "/");
    try {
        mv::detail::CouchDataFolderFrom({first.Path()});
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "CouchDB installation folder not detected");
    }
    EXPECT_EQ(TApp::GetProgramFilesPath(), "");
}

}  // namespace
