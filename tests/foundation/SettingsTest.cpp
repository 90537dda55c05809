/*
 * Checks that settings come from the file named by MORVENA_SETTINGS and that an environment
 * variable, MORVENA_ plus the key in capitals, wins over the file.
 */
#include "foundation/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("mv-settings-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        file_ = dir_ / "settings.ini";
        // Covers both comment marks, blanks around the equals sign and a value with a second
        // equals sign, which must stay part of the value.
        std::ofstream(file_) << "# account\ncouch_user = press\n; other\ncouch_password=s3cret = x\n";
        ::setenv("MORVENA_SETTINGS", file_.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("MORVENA_SETTINGS");
        ::unsetenv("MORVENA_COUCH_USER");
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_, file_;
};

TEST_F(SettingsTest, ReadsFileThenLetsEnvironmentWin) {
    EXPECT_EQ(mv::Settings::CouchUser(), "press");
    EXPECT_EQ(mv::Settings::CouchPassword(), "s3cret = x");
    EXPECT_EQ(mv::Settings::Get("missing", "fallback"), "fallback");
    ::setenv("MORVENA_COUCH_USER", "operator", 1);
    // The file's value was answered just before, so the environment has to be consulted on later
    // calls as well.
    EXPECT_EQ(mv::Settings::CouchUser(), "operator");
}

}  // namespace
