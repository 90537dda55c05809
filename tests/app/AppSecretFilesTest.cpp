// Files that hold a password and that other accounts can read are named on the page at start,
// with the command that mends them.

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace mv::test {
namespace {

// Both texts have to match the application's word for word. The message ends in a space because
// the file's path follows as the argument of chmod.
constexpr const char* kTitle = "A password can be read by other accounts";
constexpr const char* kMessage =
    "This file holds a password, and other accounts can read it. Keep it to your account: chmod 600 ";
// A group that the test's account is not in.
constexpr gid_t kForeignGroup = 65534;

class AppSecretFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // In that group the "foreign" case would be the same as the own-group case, and the
        // expected notice would not come.
        if (getegid() == kForeignGroup) GTEST_SKIP() << "the account's own group is the foreign one";
        // Set before a test makes its application, and taken away in TearDown because the
        // environment is shared by the whole process.
        setenv("MORVENA_SETTINGS", settingsFile.c_str(), 1);
    }
    void TearDown() override { unsetenv("MORVENA_SETTINGS"); }

    // The messages of the notices about readable password files that InitialLoad gave.
    std::vector<std::string> NoticesAtStart(const AppFolderFixture& folders) {
        // Each call starts a new application, so the notices belong to the files as they are at
        // that moment. The event carries JSON text, and notices with another title are left out.
        AppUnderTest under(loop, folders);
        under.Call("InitialLoad");
        std::vector<std::string> messages;
        for (const auto& entry : under.page.Of("event", "error_with_title")) {
            const Json notice = Json::parse(entry.value.get<std::string>());
            if (notice["title"] == kTitle) messages.push_back(notice["message"]);
        }
        return messages;
    }

    tasks::MainLoop loop;
    TempDir settingsFolder{"mv-settings"};
    // Built from the folder above, so it has to stay declared after it.
    std::filesystem::path settingsFile = settingsFolder.Path() / "settings.ini";
};

TEST_F(AppSecretFilesTest, ASettingsFileWithAPasswordThatOthersCanReadIsNamedWithItsMend) {
    // The cases turn on who else may read. Mode 0604 opens the file to others though not to the
    // group; 0640 is named only with the foreign group. An empty password gives no notice even at
    // 0644.
    struct Case {
        const char* content;
        mode_t mode;
        bool foreignGroup;
        bool named;
    } cases[] = {
        {"couch_user = admin\ncouch_password = s3cret\n", 0644, false, true},
        {"default_user_password=pw\n", 0604, false, true},
        {"couch_password = s3cret\n", 0600, false, false},
        // The account's own group that also owns the folder is a share made on purpose.
        {"couch_password = s3cret\n", 0640, false, false},
        {"couch_password = s3cret\n", 0640, true, true},
        // Nothing secret in it.
        {"couch_user = admin\ncouch_password =\n", 0644, false, false},
    };
    for (const auto& c : cases) {
        // The mode is printed in decimal, so 0644 appears as 420.
        SCOPED_TRACE(std::string(c.content) + " mode " + std::to_string(c.mode));
        WriteFile(settingsFile, c.content);
        ASSERT_EQ(chmod(settingsFile.c_str(), c.mode), 0);
        // Handing the file to a group the process is not in needs root's rights; the other cases
        // keep the account's own group.
        ASSERT_EQ(chown(settingsFile.c_str(), geteuid(), c.foreignGroup ? kForeignGroup : getegid()), 0);
        // New folders for each case, with a shipped configuration that holds no password, so a
        // notice can only be about the settings file.
        AppFolderFixture folders;
        const auto notices = NoticesAtStart(folders);
        EXPECT_EQ(notices,
                  c.named ? std::vector<std::string>{kMessage + settingsFile.string()} : std::vector<std::string>{});
    }
}

TEST_F(AppSecretFilesTest, AConfigurationDocumentWithAMailPasswordThatOthersCanReadIsNamed) {
    // No password here, so the settings file adds no notice of its own.
    WriteFile(settingsFile, "couch_user = admin\n");
    // The password is found inside "mail" as well as at the top level. Mode 0600 or an empty value
    // keeps the notice away.
    struct Case {
        const char* document;
        mode_t mode;
        bool named;
    } cases[] = {
        {R"({"language": "en", "mail": {"smtp_password": "m41l"}})", 0644, true},
        {R"({"language": "en", "smtp_password": "m41l"})", 0600, false},
        {R"({"language": "en", "smtp_password": ""})", 0644, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.document);
        AppFolderFixture folders;
        // The stored document is laid down before the application starts, so the start finds it in
        // place of having just the shipped one.
        std::filesystem::create_directories(folders.StoredConfigFile().parent_path());
        WriteFile(folders.StoredConfigFile(), c.document);
        ASSERT_EQ(chmod(folders.StoredConfigFile().c_str(), c.mode), 0);
        const auto notices = NoticesAtStart(folders);
        EXPECT_EQ(notices, c.named ? std::vector<std::string>{kMessage + folders.StoredConfigFile().string()}
                                   : std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace mv::test
