#include "TestFolder.h"

#include "foundation/TApp.h"
#include "foundation/detail/Systemd.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using mv::TApp;

/// A stand-in for systemctl that logs its arguments and keeps one unit's state in a file.
class FakeSystemctl : public ::testing::Test {
protected:
    void SetUp() override {
        const auto script = folder_.Path() / "systemctl";
        mv::test::WriteIn(folder_, "systemctl",
                          "#!/bin/sh\n"
                          "printf '%s|' \"$@\" >> '" +
                              (folder_.Path() / "log").string() +
                              "'\n"
                              "echo >> '" +
                              (folder_.Path() / "log").string() +
                              "'\n"
                              "state='" +
                              (folder_.Path() / "state").string() +
                              "'\n"
                              "case \"$1\" in\n"
                              "  list-units) printf 'couchdb.service loaded inactive dead Apache CouchDB\\n"
                              "ssh.service loaded active running OpenBSD Secure Shell server\\n' ;;\n"
                              "  is-active) cat \"$state\" 2>/dev/null || echo inactive ;;\n"
                              "  start) echo active > \"$state\" ;;\n"
                              "  stop) echo inactive > \"$state\" ;;\n"
                              "esac\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        mv::detail::SetSystemctlProgram(script.string());
    }
    void TearDown() override { mv::detail::SetSystemctlProgram("systemctl"); }

    std::string Log() const { return mv::test::ReadFile(folder_.Path() / "log"); }

    mv::test::TempDir folder_;
};

TEST_F(FakeSystemctl, StartAndStopFindTheUnitByItsDescription) {
    TApp::StartCouchDB();
    EXPECT_NE(Log().find("start|--no-ask-password|--|couchdb.service|"), std::string::npos) << Log();
    EXPECT_TRUE(TApp::ServiceStart("", "Apache CouchDB"));
    EXPECT_TRUE(TApp::ServiceStop("localhost", "Apache CouchDB"));
    EXPECT_NE(Log().find("stop|--no-ask-password|--|couchdb.service|"), std::string::npos) << Log();
    EXPECT_TRUE(TApp::ServiceStart("", "couchdb.service"));
}

TEST_F(FakeSystemctl, UnknownDisplayNamesAndOtherMachinesAreNeverPassedOn) {
    EXPECT_FALSE(TApp::ServiceStart("", "Apache CouchDB; rm -rf /"));
    EXPECT_FALSE(TApp::ServiceStart("", "--force"));
    EXPECT_FALSE(TApp::ServiceStart("press-7", "Apache CouchDB"));
    EXPECT_FALSE(TApp::ServiceStop("press-7", "Apache CouchDB"));
    EXPECT_EQ(Log().find("start"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("stop"), std::string::npos) << Log();
}

TEST_F(FakeSystemctl, WithoutSystemdEveryServiceOperationFails) {
    mv::detail::SetSystemctlProgram((folder_.Path() / "missing-systemctl").string());
    EXPECT_FALSE(TApp::ServiceStart("", "Apache CouchDB"));
    EXPECT_FALSE(TApp::ServiceStop("", "Apache CouchDB"));
    TApp::StartCouchDB();
}

}  // namespace
