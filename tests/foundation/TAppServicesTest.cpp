/*
 * Tests starting and stopping services without touching the real systemd. The fixture writes a
 * shell script that takes the place of systemctl, answers from small files in a temporary folder
 * and logs the arguments of each call. The tests call the service functions and then read that log
 * to see which unit was asked for, or that no start or stop was sent at all.
 */
#include "TestFolder.h"

#include "foundation/TApp.h"
#include "foundation/detail/Systemd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using mv::TApp;

/// A stand-in for systemctl that logs its arguments and keeps one unit's state in a file. The
/// loaded units it lists are those of the file "loaded"; every installed unit file has a description.
class FakeSystemctl : public ::testing::Test {
protected:
    void SetUp() override {
        const auto script = folder_.Path() / "systemctl";
        // The folder's path is joined in front because the raw text cannot take in a C++ value.
        // Each call becomes one log line with a bar after every argument, so the tests can tell
        // one argument with blanks from several.
        mv::test::WriteIn(folder_, "systemctl", "#!/bin/sh\ndir='" + folder_.Path().string() + "'\n" + R"(
printf '%s|' "$@" >> "$dir/log"
echo >> "$dir/log"
case "$1" in
  list-units) cat "$dir/loaded" ;;
  list-unit-files) printf 'couchdb.service disabled enabled\ngetty@.service enabled enabled\n'
                   printf 'ssh.service enabled enabled\n' ;;
  show) for unit in "$@"; do
          case "$unit" in
            couchdb.service) printf 'Description=Apache CouchDB\nId=couchdb.service\n\n' ;;
            ssh.service) printf 'Id=ssh.service\nDescription=OpenBSD Secure Shell server\n\n' ;;
          esac
        done ;;
  is-active) cat "$dir/state" 2>/dev/null || echo inactive ;;
  start) echo active > "$dir/state" ;;
  stop) echo inactive > "$dir/state" ;;
esac
)");
        // By default the database unit is loaded but not running, so the listing of loaded units
        // is enough to find it.
        Load(
            "couchdb.service loaded inactive dead Apache CouchDB\n"
            "ssh.service loaded active running OpenBSD Secure Shell server\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        mv::detail::SetSystemctlProgram(script.string());
    }
    // The program name is shared by the whole test program, so the usual one is put back for later
    // tests.
    void TearDown() override { mv::detail::SetSystemctlProgram("systemctl"); }

    std::string Log() const { return mv::test::ReadFile(folder_.Path() / "log"); }
    void Load(const std::string& listing) const { mv::test::WriteIn(folder_, "loaded", listing); }

    mv::test::TempDir folder_;
};

TEST_F(FakeSystemctl, StartAndStopFindTheUnitByItsDescription) {
    TApp::StartCouchDB();
    // The double dash ends the options, so the unit name after it cannot be taken for one.
    EXPECT_NE(Log().find("start|--no-ask-password|--|couchdb.service|"), std::string::npos) << Log();
    EXPECT_TRUE(TApp::ServiceStart("", "Apache CouchDB"));
    // Both an empty machine name and localhost mean this machine.
    EXPECT_TRUE(TApp::ServiceStop("localhost", "Apache CouchDB"));
    EXPECT_NE(Log().find("stop|--no-ask-password|--|couchdb.service|"), std::string::npos) << Log();
    // The unit's own name is accepted in place of its description.
    EXPECT_TRUE(TApp::ServiceStart("", "couchdb.service"));
}

TEST_F(FakeSystemctl, AStoppedDisabledUnitIsFoundAmongTheUnitFiles) {
    // Neither running nor enabled: systemd has not loaded it, so only its unit file names it.
    // The template unit file is never asked about.
    Load("ssh.service loaded active running OpenBSD Secure Shell server\n");
    TApp::StartCouchDB();
    // One show call asks for the descriptions of the installed units together. getty@.service is
    // absent because a template has no instance to describe.
    EXPECT_NE(Log().find("show|--property=Id,Description|--no-pager|--|couchdb.service|ssh.service|\n"),
              std::string::npos)
        << Log();
    EXPECT_NE(Log().find("start|--no-ask-password|--|couchdb.service|"), std::string::npos) << Log();
    EXPECT_TRUE(TApp::ServiceStop("", "Apache CouchDB"));
    EXPECT_FALSE(TApp::ServiceStart("", "No Such Service"));
}

TEST_F(FakeSystemctl, UnknownDisplayNamesAndOtherMachinesAreNeverPassedOn) {
    // The display name has to match a description as a whole; a known one followed by more text is
    // refused.
    EXPECT_FALSE(TApp::ServiceStart("", "Apache CouchDB; rm -rf /"));
    EXPECT_FALSE(TApp::ServiceStart("", "--force"));
    // The description is a known one here, so the refusal comes from the machine name.
    EXPECT_FALSE(TApp::ServiceStart("press-7", "Apache CouchDB"));
    EXPECT_FALSE(TApp::ServiceStop("press-7", "Apache CouchDB"));
    // Searching for the bare words works because the look-up calls, list-units, list-unit-files
    // and show, contain neither of them.
    EXPECT_EQ(Log().find("start"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("stop"), std::string::npos) << Log();
}

TEST_F(FakeSystemctl, WithoutSystemdEveryServiceOperationFails) {
    mv::detail::SetSystemctlProgram((folder_.Path() / "missing-systemctl").string());
    EXPECT_FALSE(TApp::ServiceStart("", "Apache CouchDB"));
    EXPECT_FALSE(TApp::ServiceStop("", "Apache CouchDB"));
    // Gives no result to check; the test would fail if the missing program led to an exception.
    TApp::StartCouchDB();
}

}  // namespace
