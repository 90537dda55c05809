// The program's folders, app.ini reading and the desktop commands.

#include "app/AppFolders.h"
#include "app/DesktopActions.h"
#include "app/IniFile.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace mv {
namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnvironment {
public:
    // Each call records the value found just before the change, so one name may be set more than
    // once in a test. A null value removes the variable, which is not the same as setting it to
    // empty text.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        // The old value is copied into a string before setenv runs, because the pointer from
        // getenv may no longer hold it afterwards. An empty optional marks a variable that was not
        // set at all.
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~ScopedEnvironment() {
        // Undoing runs from the newest entry to the oldest. If HOME was /home/a and is set to null
        // and then to "", the entries are "/home/a" and "". Going backwards ends with /home/a;
        // going forwards would leave the wrong value.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(AppFoldersTest, FoldersFollowTheEnvironment) {
    ScopedEnvironment env;
    // The all-users folder carries the page, the data, the printouts and app.ini, while the
    // language files and the PDF snapshot follow the documents folder. Two unrelated roots show at
    // once if a path is built on the wrong one.
    env.Set("ALLUSERSPROFILE", "/srv/profile");
    env.Set("XDG_DOCUMENTS_DIR", "/home/op/Docs");
    const TAppFolders folders = TAppFolders::FromEnvironment();
    EXPECT_EQ(folders.UIRootAddress(), "file:///srv/profile/Kaldo/ui/report/index.html#");
    EXPECT_EQ(folders.DataFolder(), "/srv/profile/Kaldo/report/");
    EXPECT_EQ(folders.PrintoutFolder(), "/srv/profile/Kaldo/report/printout/");
    EXPECT_EQ(folders.IniFile(), "/srv/profile/Kaldo/report/app.ini");
    EXPECT_EQ(folders.DefaultConfigFile(),
              "/srv/profile/Kaldo/report/config/morvena-central/default-config-report.json");
    EXPECT_EQ(folders.LanguageFile("de"), "/home/op/Docs/Kaldo/lang/de.json");
    EXPECT_EQ(folders.PDFSnapshotFile(), "/home/op/Docs/Kaldo/pdf_snapshot.json");
    // Each account that shares the all-users folder has a browser profile of its own.
    EXPECT_EQ(folders.BrowserUserDataFolder("MVReport"),
              "/srv/profile/Kaldo/ui/MVReport-" + std::string(::getpwuid(::getuid())->pw_name));
}

TEST(AppFoldersTest, DefaultsWithoutTheVariables) {
    ScopedEnvironment env;
    env.Set("ALLUSERSPROFILE", nullptr);
    env.Set("XDG_DOCUMENTS_DIR", nullptr);
    // Without XDG_CONFIG_HOME the desktop's folder list is looked for below HOME, so both are set
    // here to keep the settings of the account that runs the test out of the result.
    env.Set("XDG_CONFIG_HOME", nullptr);
    env.Set("HOME", "/home/op");
    const TAppFolders folders = TAppFolders::FromEnvironment();
    EXPECT_EQ(folders.UIRootAddress(), "file:///var/lib/Kaldo/ui/report/index.html#");
    EXPECT_EQ(folders.documents, "/home/op/Documents");
}

// /tmp/Documents could be laid out first by any local account.
TEST(AppFoldersTest, WithoutHomeTheAccountsOwnHomeFolderIsTaken) {
    const passwd* account = ::getpwuid(::getuid());
    ASSERT_NE(account, nullptr);
    ScopedEnvironment env;
    env.Set("XDG_DOCUMENTS_DIR", nullptr);
    const test::TempDir config("mv-config");  // names no documents folder of the desktop
    // The config folder is empty, so no user-dirs.dirs of the real account can name a documents
    // folder and hide the fallback under test.
    env.Set("XDG_CONFIG_HOME", config.Path().c_str());
    // HOME missing and HOME empty must give the same result. The cast gives both list elements the
    // type const char*, without which the loop's list type could not be deduced.
    for (const char* home : {static_cast<const char*>(nullptr), ""}) {
        env.Set("HOME", home);
        EXPECT_EQ(TAppFolders::FromEnvironment().documents, std::filesystem::path(account->pw_dir) / "Documents");
    }
}

// The desktop names the documents folder in the account's language. Language files kept in
// ~/Documents before are found until the named folder holds language files of its own.
TEST(AppFoldersTest, TheDocumentsFolderIsTheOneTheDesktopNames) {
    namespace fs = std::filesystem;
    // Declared before env, the folder is destroyed after it, so the variables are put back before
    // the folder they name goes away.
    const test::TempDir home("mv-home");
    ScopedEnvironment env;
    env.Set("HOME", home.Path().c_str());
    env.Set("XDG_DOCUMENTS_DIR", nullptr);
    env.Set("XDG_CONFIG_HOME", nullptr);
    fs::create_directories(home.Path() / ".config");
    // The desktop line comes first to show that the entry is picked by its key, and $HOME inside
    // the quotes has to be replaced by the value of HOME.
    test::WriteFile(home.Path() / ".config" / "user-dirs.dirs",
                    "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\nXDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n");
    const fs::path named = home.Path() / "Документы";
    const fs::path former = home.Path() / "Documents";

    // This one object is used for all the language checks below. Its answers change as folders
    // appear, so LanguageFile looks at the disk on each call and not just when the object is made.
    const TAppFolders folders = TAppFolders::FromEnvironment();
    EXPECT_EQ(folders.documents, named);
    EXPECT_EQ(folders.PDFSnapshotFile(), named / "Kaldo" / "pdf_snapshot.json");
    EXPECT_EQ(folders.LanguageFile("de"), named / "Kaldo" / "lang" / "de.json") << "no language folder yet";
    // The lang folder alone decides; no de.json is ever written here.
    fs::create_directories(former / "Kaldo" / "lang");
    EXPECT_EQ(folders.LanguageFile("de"), former / "Kaldo" / "lang" / "de.json") << "kept in ~/Documents";
    fs::create_directories(named / "Kaldo" / "lang");
    EXPECT_EQ(folders.LanguageFile("de"), named / "Kaldo" / "lang" / "de.json") << "the named folder holds its own";

    const test::TempDir config("mv-config");
    test::WriteFile(config.Path() / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    // The earlier file below ~/.config still names another folder, so this also shows that
    // XDG_CONFIG_HOME takes precedence over it.
    env.Set("XDG_CONFIG_HOME", config.Path().c_str());
    EXPECT_EQ(TAppFolders::FromEnvironment().documents, home.Path() / "Dokumente");
    // The variable wins, and ~/Documents is then no place of language files.
    env.Set("XDG_DOCUMENTS_DIR", "/srv/docs");
    EXPECT_EQ(TAppFolders::FromEnvironment().LanguageFolder(), "/srv/docs/Kaldo/lang/");
}

TEST(AppFoldersTest, AFolderNameIsEscapedInTheAddress) {
    // A bare # would start the fragment of the address and cut the path short, so it becomes %23.
    // The letter ä is two bytes in UTF-8 and gives two escapes, and the slashes stay as
    // separators.
    EXPECT_EQ(FileAddress("/srv/My Profile/#1/ä"), "file:///srv/My%20Profile/%231/%C3%A4");
}

TEST(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase) {
    // The text mixes both line endings and has blanks around a key and after its value. "Debug =
    // TRUE \r\n" must read as "TRUE": blanks and the carriage return go, the value's own case
    // stays.
    const TIniFile ini =
        TIniFile::FromText("; comment\n[Setup]\r\nDebug = TRUE \r\nEmpty=\n[Other]\nDebug=false\nno equals sign\n");
    EXPECT_EQ(ini.ReadString("setup", "DEBUG", "false"), "TRUE");
    // A key that is present but empty gives the empty text; the default is for a missing key or
    // section.
    EXPECT_EQ(ini.ReadString("Setup", "Empty", "x"), "");
    EXPECT_EQ(ini.ReadString("Other", "Debug", "x"), "false");
    EXPECT_EQ(ini.ReadString("Setup", "Missing", "fallback"), "fallback");
    EXPECT_EQ(ini.ReadString("Missing", "Debug", "fallback"), "fallback");
}

TEST(DesktopActionsTest, CommandsNeverGoThroughAShell) {
    // Each vector element is one program argument, so the blank and the semicolon remain part of
    // the file name.
    EXPECT_EQ(OpenCommand("/srv/a b; rm -rf x.pdf"), (std::vector<std::string>{"xdg-open", "/srv/a b; rm -rf x.pdf"}));
    // A name that begins with a dash would be read as an option, so ./ is put before it.
    EXPECT_EQ(OpenCommand("--help"), (std::vector<std::string>{"xdg-open", "./--help"}));
    EXPECT_EQ(OpenCommand("http://127.0.0.1:5984/photon/_design/photon/index.html#jobdb-1"),
              (std::vector<std::string>{"xdg-open", "http://127.0.0.1:5984/photon/_design/photon/index.html#jobdb-1"}));
    // The flag picks between opening the enclosing folder and asking the file manager over D-Bus
    // to show the file itself.
    EXPECT_EQ(ShowInFolderCommand("/srv/out/My report.pdf", false), (std::vector<std::string>{"xdg-open", "/srv/out"}));
    const auto bus = ShowInFolderCommand("/srv/out/My report.pdf", true);
    ASSERT_EQ(bus.size(), 8u);
    EXPECT_EQ(bus[0], "dbus-send");
    EXPECT_EQ(bus[5], "org.freedesktop.FileManager1.ShowItems");
    EXPECT_EQ(bus[6], "array:string:file:///srv/out/My%20report.pdf");
}

TEST(DesktopActionsTest, TheDesktopProgramStartsWithoutTheInstallationSettings) {
    test::TempDir folder;
    const auto seen = folder.Path() / "environment";
    // The script writes to a .part file and then renames it, so once the final name exists its
    // content is complete and the waiting loop cannot read half of it.
    test::WriteFile(folder.Path() / "xdg-open", "#!/bin/sh\nenv > '" + seen.string() + ".part'\nmv '" + seen.string() +
                                                    ".part' '" + seen.string() + "'\n");
    std::filesystem::permissions(folder.Path() / "xdg-open", std::filesystem::perms::owner_all);
    ScopedEnvironment env;
    // The test's folder comes first in PATH so that its xdg-open is found before an installed one.
    // The old PATH stays behind it because the script needs env and mv.
    env.Set("PATH", (folder.Path().string() + ":" + std::getenv("PATH")).c_str());
    env.Set("MORVENA_COUCH_PASSWORD", "child-must-not-see");
    env.Set("MV_CHILD_PROBE", "kept");
    {
        // The desktop object is gone before the waiting starts, so the started program may not
        // depend on it.
        TXdgDesktop desktop;
        desktop.OpenItem("/srv/report.pdf");
    }
    // The minute is only an upper bound for a slow machine; the loop ends as soon as the file is
    // seen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(seen) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(seen)) << "the stand-in for xdg-open never ran";
    const std::string environment = test::ReadFile(seen);
    // The probe shows that other variables are still handed on. Without it, a child started with
    // an empty environment would pass the password check too.
    EXPECT_NE(environment.find("MV_CHILD_PROBE=kept\n"), std::string::npos) << environment;
    EXPECT_EQ(environment.find("child-must-not-see"), std::string::npos) << environment;
}

}  // namespace
}  // namespace mv
