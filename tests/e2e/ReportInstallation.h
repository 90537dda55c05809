#pragma once

// A report program installed into temporary folders: the all-users folder with the web
// pages and the default configuration, and a home folder with the language files. The
// environment (ALLUSERSPROFILE, HOME) points at them while the object lives.

#include "tests/support/TestFiles.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>

namespace mv::e2e {

class ReportInstallation {
public:
    using Json = nlohmann::ordered_json;

    /// Seeds the folders; `config` becomes the default configuration document.
    explicit ReportInstallation(const Json& config);
    ~ReportInstallation();
    ReportInstallation(const ReportInstallation&) = delete;
    ReportInstallation& operator=(const ReportInstallation&) = delete;

    std::filesystem::path AllUsers() const { return root_.Path() / "allusers"; }
    std::filesystem::path Home() const { return root_.Path() / "home"; }

    /// A configuration document with one press host and one report template.
    static Json ConfigWithHost(const std::string& hostAddress, const std::string& lastJob = {});

private:
    struct SavedVariable {
        std::string name;
        std::optional<std::string> value;
    };
    void Set(const std::string& name, const std::optional<std::string>& value);

    test::TempDir root_{"mv-e2e"};
    std::vector<SavedVariable> saved_;
};

/// The repository's folder (MV_SOURCE_DIR, else the compiled-in one).
std::filesystem::path SourceDir();
/// ${MV_BINARY_DIR}/test-artifacts/<name>, created.
std::filesystem::path ArtifactDir(const std::string& name);

}  // namespace mv::e2e
