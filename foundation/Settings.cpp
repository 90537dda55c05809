/*
 * Looks up a setting in the environment, then in one settings file, then falls back to the
 * caller's default. The file is searched for and read again at each lookup that reaches it, so
 * edits take effect without a restart.
 */
#include "foundation/Settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace mv {
namespace {

std::string Trim(std::string_view text) {
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search stops at begin, so a text of blanks alone gives an empty result.
    auto end = std::find_if_not(text.rbegin(), std::make_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

std::string EnvOrEmpty(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::filesystem::path Settings::File() {
    std::vector<std::filesystem::path> candidates;
    if (auto explicitFile = EnvOrEmpty("MORVENA_SETTINGS"); !explicitFile.empty())
        candidates.emplace_back(explicitFile);
    // HOME counts only when XDG_CONFIG_HOME is unset or empty.
    if (auto xdg = EnvOrEmpty("XDG_CONFIG_HOME"); !xdg.empty())
        candidates.emplace_back(std::filesystem::path(xdg) / "morvena" / "settings.ini");
    else if (auto home = EnvOrEmpty("HOME"); !home.empty())
        candidates.emplace_back(std::filesystem::path(home) / ".config" / "morvena" / "settings.ini");
    candidates.emplace_back("/etc/morvena/settings.ini");
    for (const auto& file : candidates) {
        std::error_code ec;
        // With the error code, a path that cannot be examined is passed over instead of throwing.
        if (std::filesystem::is_regular_file(file, ec)) return file;
    }
    return {};
}

namespace {

std::optional<std::string> FromFile(std::string_view key) {
    auto file = Settings::File();
    if (file.empty()) return std::nullopt;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        auto text = Trim(line);
        // Section headings are skipped, so keys are not tied to a section. A comment mark counts
        // only at the start of a line; after a value it stays part of it.
        if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') continue;
        auto eq = text.find('=');
        if (eq == std::string::npos) continue;
        // The first matching line wins and letter case matters. Only the first "=" splits, so "a =
        // b=c" gives "b=c".
        if (Trim(std::string_view(text).substr(0, eq)) == key) return Trim(std::string_view(text).substr(eq + 1));
    }
    return std::nullopt;
}

}  // namespace

std::string Settings::Get(std::string_view key, std::string_view fallback) {
    std::string envName(kEnvironmentPrefix);
    for (char c : key) envName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // A variable that is set but empty still wins over the file. The key couch_user is looked up
    // as MORVENA_COUCH_USER.
    if (const char* value = std::getenv(envName.c_str())) return value;
    if (auto value = FromFile(key)) return *value;
    return std::string(fallback);
}

std::string Settings::FileValue(std::string_view key) { return FromFile(key).value_or(""); }

}  // namespace mv
