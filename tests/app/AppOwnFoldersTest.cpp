// Another local account must not steer the program's files: folders it owns and links it laid
// are refused with a message that names them, and nothing is written through them.

#include "tests/app/AppTestSupport.h"

#include "foundation/OwnFolders.h"
#include "tests/support/TestAccounts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherAccount = 65534;  // "nobody"

// lchown changes a link itself and not what it points to, which the link case below needs. Owner
// and group both get the same number. A failed assertion here ends this helper alone, so the
// calling test carries on with the failure recorded.
void GiveTo(const fs::path& path, uid_t account) { ASSERT_EQ(::lchown(path.c_str(), account, account), 0) << path; }

// The skip in SetUp keeps the test bodies from running without root, since lchown to another
// account would fail for them.
class AppOwnFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a folder to another account";
    }
    // Declared in the fixture so that it outlives the application objects in the tests, which hold
    // a reference to it.
    tasks::MainLoop loop;
};

// The folder an account laid out first in a shared place, with a link to a file of the user.
TEST_F(AppOwnFoldersTest, APlantedLinkInAFolderOfAnotherAccountIsNeverWrittenThrough) {
    AppFolderFixture folders;
    // The application starts while the folders are still the test's own, so the refusals below
    // come from the later call and not from the start.
    AppUnderTest under(loop, folders);
    const fs::path kaldo = folders.Folders().PDFSnapshotFile().parent_path();
    const fs::path victim = folders.Folders().allUsersProfile / "victim.txt";
    WriteFile(victim, "the user's own file");
    fs::create_symlink(victim, folders.Folders().PDFSnapshotFile());

    // The cases run in order on the same folder and link, and the second undoes what the first
    // did. Both expect the path in the message: the folder's in the first, the link's in the
    // second.
    const struct {
        const char* name;
        std::function<void()> plant;
        std::string refusal;
    } cases[] = {
        {"the folder is another account's", [&] { GiveTo(kaldo, kOtherAccount); },
         "Folder of another account: " + kaldo.string()},
        {"the link is another account's",
         [&] {
             // The folder goes back to the test's account first; otherwise its refusal would come
             // before the link is looked at.
             GiveTo(kaldo, ::geteuid());
             GiveTo(folders.Folders().PDFSnapshotFile(), kOtherAccount);
         },
         "Link of another account: " + folders.Folders().PDFSnapshotFile().string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.plant();
        // Leaves this case's messages alone in the record, so the comparison is with one refusal
        // and not with those of earlier cases too.
        under.page.Clear();
        under.Call("PersistPDFConfigSnapshot", R"({"snapshot": 1})");
        EXPECT_EQ(under.page.Messages(), std::vector<std::string>{c.refusal});
        // A write that followed the link would have replaced this text, so reading the target
        // shows that the refusal came before the write.
        EXPECT_EQ(ReadFile(victim), "the user's own file");
    }
}

TEST_F(AppOwnFoldersTest, LanguageTextsOfAnotherAccountAreNotShown) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const fs::path lang = folders.Folders().LanguageFile("de").parent_path();
    GiveTo(lang, kOtherAccount);
    // Called directly and not through Call, so the message with its "Error loading language: "
    // prefix is put on the page by the application and not by the test's own catch.
    under.app->LoadLanguage("de");
    EXPECT_EQ(under.page.Messages(),
              std::vector<std::string>{"Error loading language: Folder of another account: " + lang.string()});
    // The refused texts must not reach the page in a commit either.
    EXPECT_TRUE(under.page.CommitNames().empty());
}

TEST_F(AppOwnFoldersTest, ThePrintoutFolderOfAnotherAccountIsRefused) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const fs::path printout = folders.Folders().PrintoutFolder().parent_path();
    // The folder has to exist before it can be given away.
    fs::create_directories(printout);
    GiveTo(printout, kOtherAccount);
    under.Call("PrintPDF", R"({"job": "job-1", "reportType": "Job report"})");
    EXPECT_EQ(under.page.Messages(), std::vector<std::string>{"Folder of another account: " + printout.string()});
    // The refusal comes before the producer is told anything, so not even a preparing call such as
    // SetLanguage is recorded.
    EXPECT_TRUE(under.producer->calls.empty());
}

TEST_F(AppOwnFoldersTest, ADataFolderOfAnotherAccountStopsTheStart) {
    AppFolderFixture folders;
    const fs::path data = folders.Folders().DataFolder().parent_path();
    // Given away before the application is made, unlike in the tests above, so that the start
    // itself meets the foreign folder.
    GiveTo(data, kOtherAccount);
    try {
        // The constructor throws straight to this test: Call, which turns exceptions into page
        // messages, plays no part yet.
        AppUnderTest under(loop, folders);
        FAIL() << "started in a folder of another account";
    } catch (const EUnsafePath& e) {
        EXPECT_EQ(std::string(e.what()), "Folder of another account: " + data.string());
    }
}

// The all-users folder shared with the operators' group as an administrator shares it (root's,
// setgid, 2770): every operator works with the one configuration, no other account reads it.
TEST(AppSharedSetupTest, OperatorsOfTheGroupShareTheConfigurationThatNoOtherAccountReads) {
    if (!RunsAsRoot()) GTEST_SKIP() << "making accounts and acting as them needs root";
    const TestAccounts accounts(2, 1);
    const TempDir root{"mv-shared-setup"};
    // Mode 0755, so that the accounts made for the test can pass through the temporary folder to
    // what lies below it.
    fs::permissions(root.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    const fs::path allUsers = root.Path() / "allusers";
    const TAppFolders shared{allUsers, {}};
    // Climbs from the configuration's folder to just below the root. The first round creates the
    // whole chain; later rounds only set owner and mode. The all-users folder itself stays root's
    // with 0755, and each folder under it gets the operators' group and 02770, whose setgid bit
    // hands that group on to files made inside.
    for (fs::path folder = shared.DefaultConfigFile().parent_path(); folder != root.Path();
         folder = folder.parent_path()) {
        fs::create_directories(folder);
        ASSERT_EQ(::chown(folder.c_str(), 0, folder == allUsers ? 0 : accounts.Group()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), folder == allUsers ? 0755 : 02770), 0);
    }
    WriteFile(shared.DefaultConfigFile(), AppFolderFixture::DefaultConfig().dump());
    // With 0640 and root as owner, the operators can read the shipped configuration but not write
    // to it; what they save goes to the stored document.
    ASSERT_EQ(::chmod(shared.DefaultConfigFile().c_str(), 0640), 0);
    ASSERT_EQ(::chown(shared.DefaultConfigFile().c_str(), 0, accounts.Group()), 0);
    const fs::path stored = shared.ConfigStoreRoot() / "morvena-central" / "config-report.json";

    auto withHosts = [](const std::vector<std::string>& addresses) {
        Json config = AppFolderFixture::DefaultConfig();
        for (const auto& address : addresses) config["remote_hosts"].push_back({{"name", ""}, {"ip", address}});
        return config.dump();
    };
    // Starts the program as the account, saves `hosts` when there are any and answers the
    // hosts it started with and its messages.
    auto starts = [&](const TestAccount& account, std::vector<std::string> hosts) {
        // The hosts are copied into the returned function because the parameter is gone by the
        // time the function runs.
        return [&, hosts] {
            tasks::MainLoop loop;
            AppUnderTest under(loop, TAppFolders{allUsers, root.Path() / account.name});
            std::string answer;
            // Read before the save, so the answer tells what earlier runs left behind. The second
            // operator answers "press-a.local " although it then saves two hosts.
            for (const auto& host : under.app->Config().remote_hosts) answer += host.ip + " ";
            if (!hosts.empty()) under.Call("SaveConfig", withHosts(hosts));
            for (const auto& message : under.page.Messages()) answer += "message: " + message;
            return answer;
        };
    };
    // The order matters, as each start finds what the one before it saved: no hosts, then press-a,
    // then press-a and press-b. The last two cases need the document that the operators have
    // stored by then.
    const struct {
        const char* name;
        const TestAccount& account;
        std::function<std::string()> work;
        std::string answer;
    } cases[] = {
        {"the first operator starts and adds a press", accounts.Member(0),
         starts(accounts.Member(0), {"press-a.local"}), ""},
        {"the second operator starts with it and adds one", accounts.Member(1),
         starts(accounts.Member(1), {"press-a.local", "press-b.local"}), "press-a.local "},
        {"the first operator starts again with both", accounts.Member(0), starts(accounts.Member(0), {}),
         "press-a.local press-b.local "},
        {"an account outside the group reads the configuration", accounts.Outsider(0),
         [&] {
             const int fd = ::open(stored.c_str(), O_RDONLY | O_CLOEXEC);
             // Closing happens only after a successful open, so errno still holds the reason of a
             // failed one on the next line.
             if (fd >= 0) ::close(fd);
             return std::string(fd >= 0 ? "read" : std::strerror(errno));
         },
         std::strerror(EACCES)},
        {"an account outside the group starts", accounts.Outsider(0), starts(accounts.Outsider(0), {}),
         "thrown: Folder that other accounts may change: " + (allUsers / "Kaldo").string()},
    };
    for (const auto& c : cases) EXPECT_EQ(RunAs(c.account, c.work), c.answer) << c.name;

    // Looks at the file as the last save left it; the mask 07777 drops the file type and keeps the
    // permission and special bits.
    struct stat info {};
    ASSERT_EQ(::stat(stored.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0660u) << "the group's members may replace it, nobody else reads it";
    EXPECT_EQ(info.st_gid, accounts.Group());
}

}  // namespace
}  // namespace mv::test
