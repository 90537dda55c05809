#pragma once

// A small INI file reader: "[Section]" lines and "Key=Value" lines; names are compared
// without regard to letter case, values are trimmed; ";" and "#" start comment lines.

#include <filesystem>
#include <map>
#include <string>

namespace mv {

class TIniFile {
public:
    /// Reads the file; when it does not exist, creates it holding `initialContent` first.
    /// Throws std::runtime_error when it can be neither read nor created.
    static TIniFile OpenOrCreate(const std::filesystem::path& path, const std::string& initialContent);
    /// Reads INI text.
    static TIniFile FromText(const std::string& text);

    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback) const;

private:
    std::map<std::string, std::string> values_;  // "section\nkey" in lower case -> value
};

}  // namespace mv
