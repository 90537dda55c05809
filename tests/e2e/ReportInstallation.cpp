/*
 * Builds a throwaway installation on disk and points the process environment at it, so that a
 * program started afterwards finds its pages, language files and configuration there. The
 * constructor fills the folders first and changes the environment last; each change goes through
 * Set, which records the old value in saved_. The destructor replays that record backwards, before
 * the temporary root itself is removed. The environment belongs to the whole process, so objects
 * whose lifetimes overlap must end in the reverse order of their creation.
 */
#include "tests/e2e/ReportInstallation.h"

#include <cstdlib>

namespace mv::e2e {

namespace fs = std::filesystem;

std::filesystem::path SourceDir() {
    const char* dir = std::getenv("MV_SOURCE_DIR");
    return dir ? dir : MV_E2E_SOURCE_DIR;
}

// Without MV_BINARY_DIR the artifacts go under the system's temporary folder. A folder that
// already exists is accepted and keeps its files.
std::filesystem::path ArtifactDir(const std::string& name) {
    const char* dir = std::getenv("MV_BINARY_DIR");
    const fs::path folder = fs::path(dir ? dir : fs::temp_directory_path().string()) / "test-artifacts" / name;
    fs::create_directories(folder);
    return folder;
}

ReportInstallation::ReportInstallation(const Json& config) {
    const fs::path source = SourceDir();
    const fs::path ui = AllUsers() / "Kaldo" / "ui" / "report";
    // Only the parent is made here, because the recursive copy creates the last folder, "report",
    // itself.
    fs::create_directories(ui.parent_path());
    fs::copy(source / "ui" / "report", ui, fs::copy_options::recursive);
    const fs::path lang = Home() / "Documents" / "Kaldo" / "lang";
    fs::create_directories(lang);
    for (const char* code : {"en", "de"})
        fs::copy_file(source / "ui" / "lang" / (std::string(code) + ".json"), lang / (std::string(code) + ".json"));
    const fs::path store = AllUsers() / "Kaldo" / "report" / "config" / "morvena-central";
    fs::create_directories(store);
    test::WriteFile(store / "default-config-report.json", config.dump(2));

    Set("ALLUSERSPROFILE", AllUsers().string());
    Set("HOME", Home().string());
    Set("XDG_DOCUMENTS_DIR", std::nullopt);
    // No display: every view is headless.
    Set("DISPLAY", std::nullopt);
    Set("WAYLAND_DISPLAY", std::nullopt);
}

ReportInstallation::~ReportInstallation() {
    // Backwards, so that a variable set twice ends with its oldest value.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
        if (it->value) setenv(it->name.c_str(), it->value->c_str(), 1);
        else unsetenv(it->name.c_str());
    }
}

void ReportInstallation::Set(const std::string& name, const std::optional<std::string>& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before setenv or unsetenv can invalidate the pointer from getenv. An
    // unset variable is kept as nullopt, which differs from one set to an empty text.
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
}

ReportInstallation::Json ReportInstallation::ConfigWithHost(const std::string& hostAddress,
                                                            const std::string& lastJob) {
    // A braced list of name and value pairs becomes a JSON object; the lists below therefore say
    // Json::array explicitly.
    const Json sections = {{"job_details", true}, {"summary", true}};
    return Json{{"_id", "config-report"},
                {"remote_hosts", Json::array({{{"name", "Fixture press"}, {"ip", hostAddress}}})},
                {"language", "en"},
                {"pdf_config", Json::array({{{"name", "Daily"},
                                             {"company_name", "Print Shop"},
                                             {"company_logo", ""},
                                             {"print_report", sections},
                                             {"sheet_report", sections},
                                             {"paper", "A4"},
                                             {"margin", 10}}})},
                {"joblist_sorting_field", "t"},
                {"joblist_sorting_direction", -1},
                {"ui_zoom_level", 1},
                {"active_monitor", 0},
                {"currentjob_name", lastJob},
                {"currentjob_host", lastJob.empty() ? "" : hostAddress},
                {"piechart_past_days", 7}};
}

}  // namespace mv::e2e
