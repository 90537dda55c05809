/*
 * Gives a test a uniquely named scratch folder that lives as long as the object, helpers to fill
 * it with files, and a way to read any file back as raw bytes.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace mv::webview::testing {

/// A fresh folder of its own under the system's temporary folder, removed at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& label = "mv-webview") {
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable string
        // that ends in them.
        std::string pattern = (std::filesystem::temp_directory_path() / (label + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path Write(const std::filesystem::path& name, const std::string& content) const {
        auto file = path_ / name;
        // Lets a name such as "printout/report.html" work without creating "printout" first.
        std::filesystem::create_directories(file.parent_path());
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(file, std::ios::binary) << content;
        return file;
    }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace mv::webview::testing
