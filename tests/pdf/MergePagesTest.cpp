/*
 * Checks on real files how single pages are joined into merged.pdf and how the copy of the company
 * logo is kept up to date. The merge tests write numbered page files beside an earlier merged.pdf,
 * run MergePages and look at what is left in the folder. Failures come from a missing page, a file
 * that is no PDF and a link to /dev/full, and after each of them only the earlier report may
 * remain. The logo tests call RefreshCompanyLogo with changing sources and tell a new copy from an
 * untouched one by its modification time.
 */
#include "app/pdf/MergePages.h"

#include "app/pdf/CompanyLogo.h"
#include "tests/pdf/PdfFiles.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace mv::pdf {
namespace {

namespace fs = std::filesystem;
using namespace mv::pdf::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Sorted because a directory iterator gives its entries in no set order.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class MergePagesTest : public ::testing::Test {
protected:
    void WritePages(int count) {
        for (int n = 1; n <= count; ++n)
            WriteOnePagePdf(PageFile(folder.Path(), n), "Report page " + std::to_string(n));
    }
    test::TempDir folder{"mv-pdf-merge"};
};

TEST_F(MergePagesTest, JoinsThePagesInOrderAndLeavesOnlyTheJoinedFile) {
    // One page needs no joining step, and twelve bring two-digit numbers, where an order by file
    // name would put page 10 before page 2.
    for (int pages : {1, 3, 12}) {
        SCOPED_TRACE(pages);
        WritePages(pages);
        // Left by an earlier report: its joined file and an intermediate file of a join that
        // did not finish.
        test::WriteFile(folder.Path() / "merged.pdf", "an earlier report");
        test::WriteFile(MergedFile(folder.Path(), 0), "an earlier intermediate file");
        std::vector<std::string> lines;
        int joined = 0;
        MergePages(folder.Path(), pages, {[&](const std::string& line) { lines.push_back(line); }, [&] { ++joined; }});

        EXPECT_THAT(FilesIn(folder.Path()), ElementsAre("merged.pdf"));
        const fs::path report = folder.Path() / "merged.pdf";
        const auto texts = PdfPageTexts(report);
        ASSERT_EQ(texts.size(), static_cast<std::size_t>(pages));
        // The line end after the number matters: without it "Report page 1" would also be found on
        // pages 10 to 12.
        for (int n = 1; n <= pages; ++n)
            EXPECT_THAT(texts[n - 1], HasSubstr("Report page " + std::to_string(n) + "\n")) << "page " << n;
        EXPECT_EQ(joined, 1);
        std::vector<std::string> expectedLines;
        // The lines start at page 2, the first one added to another: none for one page, "Merging
        // page 2" and "Merging page 3" for three.
        for (int p = 2; p <= pages; ++p) expectedLines.push_back("Merging page " + std::to_string(p));
        EXPECT_EQ(lines, expectedLines);
        fs::remove(report);
    }
}

// The report before stays whole until this one is: the page may still name it as kept.
TEST_F(MergePagesTest, AJoinThatFailsRemovesItsFilesAndKeepsTheEarlierReport) {
    const struct {
        const char* name;
        // Run after WritePages, so that it damages a page that is already there.
        std::function<void()> spoil;
    } cases[] = {
        {"a missing page (its print failed)", [&] { fs::remove(PageFile(folder.Path(), 2)); }},
        {"a page that is no PDF", [&] { test::WriteFile(PageFile(folder.Path(), 2), "not a pdf"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes all three pages anew, since the case before has removed or spoiled them.
        WritePages(3);
        c.spoil();
        test::WriteFile(folder.Path() / "merged.pdf", "an earlier report");
        EXPECT_THROW(MergePages(folder.Path(), 3), std::exception);
        // Pages 1 and 3 were sound, yet they go too: a failed join clears its whole input.
        EXPECT_THAT(FilesIn(folder.Path()), ElementsAre("merged.pdf"));
        EXPECT_EQ(test::ReadFile(folder.Path() / "merged.pdf"), "an earlier report");
    }
}

// A full disk: writes into /dev/full fail with ENOSPC, the file layer's cause of a full disk.
TEST_F(MergePagesTest, AJoinedFileThatFindsNoSpaceSaysSoAndLeavesNoPartOfIt) {
    WritePages(2);
    test::WriteFile(folder.Path() / "merged.pdf", "an earlier report");
    const fs::path joined = MergedFile(folder.Path(), 1);
    // The join opens this path for its output and, through the link, writes to the device instead.
    fs::create_symlink("/dev/full", joined);
    try {
        MergePages(folder.Path(), 2);
        ADD_FAILURE() << "the join did not fail";
    } catch (const fs::filesystem_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
        // The error names the path in the printout folder, not the device behind the link.
        EXPECT_EQ(e.path1(), joined);
    }
    // The listing would show the link itself, so this also proves that it was removed.
    EXPECT_THAT(FilesIn(folder.Path()), ElementsAre("merged.pdf"));
    EXPECT_EQ(test::ReadFile(folder.Path() / "merged.pdf"), "an earlier report");
}

TEST(CompanyLogoTest, TheCopyFollowsTheContentOfTheTemplatesLogoFile) {
    test::TempDir folder{"mv-pdf-logo"};
    // The test never makes the "printout" folder; the first refresh has to.
    const fs::path copy = folder.Path() / "printout" / "company_logo";
    const fs::path logo = folder.Path() / "logo.png";
    // Far enough back that any fresh write gives the copy a different time.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
    const struct {
        const char* name;
        std::string logo;
        bool copied;
    } steps[] = {
        {"first logo", "PNG-1", true},
        {"same bytes: the copy stays as it is", "PNG-1", false},
        {"same size, other bytes", "PNG-2", true},
        {"another size", "PNG-three", true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        test::WriteFile(logo, step.logo);
        // Backdates the copy of the step before. In the first step there is none yet, and setting
        // its time would throw.
        if (fs::exists(copy)) fs::last_write_time(copy, longAgo);
        RefreshCompanyLogo(logo, copy);
        EXPECT_EQ(test::ReadFile(copy), step.logo);
        // "PNG-1" and "PNG-2" are both five bytes long, so comparing sizes alone would miss that
        // change.
        EXPECT_EQ(fs::last_write_time(copy) != longAgo, step.copied);
    }

    // A missing logo file and an empty path both remove the copy, so no report can show a logo
    // that its template no longer gives.
    RefreshCompanyLogo(folder.Path() / "missing.png", copy);
    EXPECT_FALSE(fs::exists(copy));
    // The call above removed the copy, so the empty path needs a new one to remove.
    test::WriteFile(copy, "left over");
    RefreshCompanyLogo("", copy);
    EXPECT_FALSE(fs::exists(copy));
}

TEST(CompanyLogoTest, ACopyThatFindsNoSpaceSaysSoAndLeavesNoPartOfIt) {
    test::TempDir folder{"mv-pdf-logo"};
    const fs::path copy = folder.Path() / "company_logo";
    const fs::path logo = folder.Path() / "logo.png";
    test::WriteFile(logo, SmallPng());
    fs::create_symlink("/dev/full", copy);
    try {
        RefreshCompanyLogo(logo, copy);
        ADD_FAILURE() << "the copy did not fail";
    } catch (const fs::filesystem_error& e) {
        EXPECT_THAT(e.what(), HasSubstr("No space left on device"));
        EXPECT_EQ(e.path1(), copy);
    }
    // Looks at the link itself. A plain exists would follow it to /dev/full and not tell whether
    // the path still holds a link for the right reason.
    EXPECT_FALSE(fs::exists(fs::symlink_status(copy)));
}

}  // namespace
}  // namespace mv::pdf
