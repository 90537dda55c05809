/*
 * Parses INI text into a flat map whose key joins section and name in lower case, so lookups
 * ignore letter case. OpenOrCreate ends in FromText either way, parsing the file's text or the
 * initial content it has just written. Lines that are neither a section nor hold an equals sign
 * are skipped without an error.
 */
#include "app/IniFile.h"

#include "foundation/TStr.h"

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>

namespace mv {
namespace {

std::string Lower(std::string text) {
    // Taking unsigned char keeps std::tolower defined for bytes above 127, which may be negative
    // as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Parsed names hold no newline, so section "a" with key "bc" cannot collide with "ab" and "c".
std::string KeyOf(const std::string& section, const std::string& key) { return Lower(section) + '\n' + Lower(key); }

}  // namespace

TIniFile TIniFile::FromText(const std::string& text) {
    TIniFile ini;
    std::istringstream lines(text);
    std::string line, section;
    while (std::getline(lines, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            section = Trim(line.substr(1, line.size() - 2));
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // The first value wins when a key repeats, and only the first equals sign splits: "a=b=c"
        // gives "b=c".
        ini.values_.try_emplace(KeyOf(section, Trim(line.substr(0, equals))), Trim(line.substr(equals + 1)));
    }
    return ini;
}

TIniFile TIniFile::OpenOrCreate(const std::filesystem::path& path, const std::string& initialContent) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        TStr(initialContent).WriteUnicodeSafe(path);
        return FromText(initialContent);
    }
    return FromText(TStr::ReadUnicodeSafe(path));
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& fallback) const {
    auto found = values_.find(KeyOf(section, key));
    return found == values_.end() ? fallback : found->second;
}

}  // namespace mv
