/*
 * Finds the desktop's documents folder by reading a bounded piece of user-dirs.dirs and sifting it
 * line by line. Each line passes through key match, unquoting and expansion of $HOME, and a line
 * that fails any step is skipped. UserDirsEntry works on text alone, while DesktopDocumentsFolder
 * adds the environment and the file.
 */
#include "foundation/UserDirs.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace mv {
namespace {

namespace fs = std::filesystem;

// user-dirs.dirs holds a handful of short lines; what lies beyond is no desktop's writing.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;
constexpr std::string_view kHome = "$HOME";

std::string_view WithoutBlanksAtStart(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

std::string_view WithoutBlanksAtEnd(std::string_view text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The text between the double quotes of `"…"`, its backslashes taken away; none when `value`
// is not one quoted text.
std::optional<std::string> Unquoted(std::string_view value) {
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return std::nullopt;
    value = value.substr(1, value.size() - 2);
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A bare quote inside means more than one quoted text, as in `"a" "b"`.
        if (value[i] == '"') return std::nullopt;
        // The increment steps onto the escaped character, which is then appended unexamined:
        // `a\"b` gives `a"b`. A backslash in last place has nothing to escape.
        if (value[i] == '\\' && ++i == value.size()) return std::nullopt;
        text += value[i];
    }
    return text;
}

// "$HOME/…" under `home`, or an absolute path; none for any other value.
std::optional<fs::path> FolderOf(std::string_view value, const fs::path& home) {
    if (value.starts_with('/')) return fs::path(value);
    if (!value.starts_with(kHome)) return std::nullopt;
    value.remove_prefix(kHome.size());
    if (value.empty()) return home;
    // Refuses longer variable names such as $HOMEDIR/x.
    if (!value.starts_with('/')) return std::nullopt;
    // With its slash kept, "/x" would be absolute and operator/ would discard `home`.
    return home / value.substr(1);
}

bool SameFolder(const fs::path& left, const fs::path& right) {
    // The empty component adds a final slash, so "/home/a" equals "/home/a/". Links are not
    // resolved.
    return (left / "").lexically_normal() == (right / "").lexically_normal();
}

// The folder that one line `key="…"` names; none for any other line.
std::optional<fs::path> EntryOfLine(std::string_view line, std::string_view key, const fs::path& home) {
    line = WithoutBlanksAtStart(line);
    // The size test must precede the index.
    if (!line.starts_with(key) || line.size() == key.size() || line[key.size()] != '=') return std::nullopt;
    const auto value = Unquoted(WithoutBlanksAtEnd(line.substr(key.size() + 1)));
    return value ? FolderOf(*value, home) : std::nullopt;
}

std::string BoundedFileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(kMaxUserDirsBytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file that did not open gives a count of 0, hence an empty text and no entry.
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

fs::path ConfigFolder(const fs::path& home) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome && fs::path(configHome).is_absolute()) return configHome;
    return home / ".config";
}

}  // namespace

fs::path UserDirsEntry(std::string_view text, std::string_view key, const fs::path& home) {
    fs::path folder;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        if (auto named = EntryOfLine(text.substr(0, end), key, home)) folder = std::move(*named);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    // Tested after the loop, so a final "$HOME/" also cancels a folder named by an earlier line.
    return folder.empty() || SameFolder(folder, home) ? fs::path() : folder;
}

fs::path DesktopDocumentsFolder(const fs::path& home) {
    return UserDirsEntry(BoundedFileText(ConfigFolder(home) / "user-dirs.dirs"), "XDG_DOCUMENTS_DIR", home);
}

}  // namespace mv
