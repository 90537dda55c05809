#include "app/pdf/MergePages.h"

#include "app/pdf/CompanyLogo.h"
#include "tests/pdf/PdfFiles.h"
#include "tests/support/TestFiles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mv::pdf {
namespace {

namespace fs = std::filesystem;
using namespace mv::pdf::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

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
        for (int n = 1; n <= pages; ++n)
            EXPECT_THAT(texts[n - 1], HasSubstr("Report page " + std::to_string(n) + "\n")) << "page " << n;
        EXPECT_EQ(joined, 1);
        std::vector<std::string> expectedLines;
        for (int p = 2; p <= pages; ++p) expectedLines.push_back("Merging page " + std::to_string(p));
        EXPECT_EQ(lines, expectedLines);
        fs::remove(report);
    }
}

TEST_F(MergePagesTest, AMissingPageFailsTheJoinRemovesItsFilesAndAnEarlierReport) {
    WritePages(3);
    fs::remove(PageFile(folder.Path(), 2));  // its print failed
    test::WriteFile(folder.Path() / "merged.pdf", "an earlier report");
    EXPECT_THROW(MergePages(folder.Path(), 3), std::exception);
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST_F(MergePagesTest, APageThatIsNoPdfFailsTheJoin) {
    WritePages(2);
    test::WriteFile(PageFile(folder.Path(), 2), "not a pdf");
    EXPECT_THROW(MergePages(folder.Path(), 2), std::exception);
    EXPECT_TRUE(FilesIn(folder.Path()).empty());
}

TEST(CompanyLogoTest, TheCopyFollowsTheTemplatesLogoFile) {
    test::TempDir folder{"mv-pdf-logo"};
    const fs::path copy = folder.Path() / "printout" / "company_logo";
    const fs::path logo = folder.Path() / "logo.png";
    test::WriteFile(logo, "PNG-1");
    RefreshCompanyLogo(logo, copy);
    EXPECT_EQ(test::ReadFile(copy), "PNG-1");

    test::WriteFile(logo, "PNG-2");  // same size: the copy stays as it is
    RefreshCompanyLogo(logo, copy);
    EXPECT_EQ(test::ReadFile(copy), "PNG-1");

    test::WriteFile(logo, "PNG-three");  // another size: copied anew
    RefreshCompanyLogo(logo, copy);
    EXPECT_EQ(test::ReadFile(copy), "PNG-three");

    RefreshCompanyLogo(folder.Path() / "missing.png", copy);
    EXPECT_FALSE(fs::exists(copy));
    test::WriteFile(copy, "left over");
    RefreshCompanyLogo("", copy);
    EXPECT_FALSE(fs::exists(copy));
}

}  // namespace
}  // namespace mv::pdf
