// The name and the folder a report's save dialog proposes.

#include "app/ReportFileName.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

namespace fs = std::filesystem;

// Slashes, the other characters of the fourth row and control characters become "_". Dots and
// spaces at both ends are removed: "../../etc/passwd" loses its leading dots and keeps the inner
// ones, giving "_.._etc_passwd". When nothing is left, the name is "report".
TEST(ReportFileNameTest, AJobNameBecomesOneFileName) {
    // Both long names have 300 bytes against a limit of 200. The Japanese character takes 3 bytes
    // in UTF-8, so 66 of them (198 bytes) fit and a 67th would reach 201.
    const std::string longName(100 * 3, 'x');
    std::string longJapanese;
    for (int i = 0; i < 100; ++i) longJapanese += "入";
    const struct {
        std::string job;
        std::string expected;
    } cases[] = {
        {"J-1042", "J-1042"},
        {"12/18入稿 チラシ#2 (再版)", "12_18入稿 チラシ#2 (再版)"},
        {"Job: A/B", "Job_ A_B"},
        {R"(a\b*c?d"e<f>g|h)", "a_b_c_d_e_f_g_h"},
        {"line\nbreak\ttab\x7f", "line_break_tab_"},
        {"  ..hidden name. ", "hidden name"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"", "report"},
        {" .. ", "report"},
        {longName, std::string(200, 'x')},
        {longJapanese, longJapanese.substr(0, 66 * 3)},  // whole characters only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.job);
        EXPECT_EQ(SafeFileName(c.job), c.expected);
    }
}

TEST(ReportFileNameTest, TheDialogOpensWhereTheLastReportWentElseInDocuments) {
    test::TempDir root{"mv-report-folder"};
    const fs::path documents = root.Path() / "home" / "Documents";
    const fs::path last = root.Path() / "Berichte";
    fs::create_directories(documents);
    fs::create_directories(last);
    EXPECT_EQ(ReportDialogFolder(last, documents), last);
    EXPECT_EQ(ReportDialogFolder({}, documents), documents);
    // The folders disappear one by one, so each call has to fall back one step further, finally to
    // the parent of the documents folder.
    fs::remove(last);
    EXPECT_EQ(ReportDialogFolder(last, documents), documents);
    fs::remove(documents);
    EXPECT_EQ(ReportDialogFolder(last, documents), root.Path() / "home");
}

}  // namespace
}  // namespace mv
