// Another local account must not steer the program's files: folders it owns and links it laid
// are refused with a message that names them, and nothing is written through them.

#include "tests/app/AppTestSupport.h"

#include "foundation/OwnFolders.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace mv::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherAccount = 65534;  // "nobody"

void GiveTo(const fs::path& path, uid_t account) { ASSERT_EQ(::lchown(path.c_str(), account, account), 0) << path; }

class AppOwnFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a folder to another account";
    }
    tasks::MainLoop loop;
};

// The folder an account laid out first in a shared place, with a link to a file of the user.
TEST_F(AppOwnFoldersTest, APlantedLinkInAFolderOfAnotherAccountIsNeverWrittenThrough) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const fs::path kaldo = folders.Folders().PDFSnapshotFile().parent_path();
    const fs::path victim = folders.Folders().allUsersProfile / "victim.txt";
    WriteFile(victim, "the user's own file");
    fs::create_symlink(victim, folders.Folders().PDFSnapshotFile());

    const struct {
        const char* name;
        std::function<void()> plant;
        std::string refusal;
    } cases[] = {
        {"the folder is another account's", [&] { GiveTo(kaldo, kOtherAccount); },
         "Folder of another account: " + kaldo.string()},
        {"the link is another account's",
         [&] {
             GiveTo(kaldo, ::geteuid());
             GiveTo(folders.Folders().PDFSnapshotFile(), kOtherAccount);
         },
         "Link of another account: " + folders.Folders().PDFSnapshotFile().string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        under.page.Clear();
        under.Call("PersistPDFConfigSnapshot", R"({"snapshot": 1})");
        EXPECT_EQ(under.page.Messages(), std::vector<std::string>{c.refusal});
        EXPECT_EQ(ReadFile(victim), "the user's own file");
    }
}

TEST_F(AppOwnFoldersTest, LanguageTextsOfAnotherAccountAreNotShown) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const fs::path lang = folders.Folders().LanguageFile("de").parent_path();
    GiveTo(lang, kOtherAccount);
    under.app->LoadLanguage("de");
    EXPECT_EQ(under.page.Messages(),
              std::vector<std::string>{"Error loading language: Folder of another account: " + lang.string()});
    EXPECT_TRUE(under.page.CommitNames().empty());
}

TEST_F(AppOwnFoldersTest, ThePrintoutFolderOfAnotherAccountIsRefused) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const fs::path printout = folders.Folders().PrintoutFolder().parent_path();
    fs::create_directories(printout);
    GiveTo(printout, kOtherAccount);
    under.Call("PrintPDF", R"({"job": "job-1", "reportType": "Job report"})");
    EXPECT_EQ(under.page.Messages(), std::vector<std::string>{"Folder of another account: " + printout.string()});
    EXPECT_TRUE(under.producer->calls.empty());
}

TEST_F(AppOwnFoldersTest, ADataFolderOfAnotherAccountStopsTheStart) {
    AppFolderFixture folders;
    const fs::path data = folders.Folders().DataFolder().parent_path();
    GiveTo(data, kOtherAccount);
    try {
        AppUnderTest under(loop, folders);
        FAIL() << "started in a folder of another account";
    } catch (const EUnsafePath& e) {
        EXPECT_EQ(std::string(e.what()), "Folder of another account: " + data.string());
    }
}

}  // namespace
}  // namespace mv::test
