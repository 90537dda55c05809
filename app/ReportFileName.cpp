/*
 * Builds a report's file name by replacing, trimming and then shortening the job name, and finds a
 * dialog folder by climbing from the documents path. A folder check that fails with an error
 * counts as no folder instead of throwing.
 */
#include "app/ReportFileName.h"

#include <cstring>

namespace mv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxNameBytes = 200;
constexpr const char* kNameWithoutJob = "report";

bool CannotStandInName(char c) {
    const auto byte = static_cast<unsigned char>(c);
    // The unsigned value matters: UTF-8 bytes from 0x80 up would be negative in a signed char and
    // fall below 0x20.
    return byte < 0x20 || byte == 0x7f || std::strchr("\\/:*?\"<>|", c) != nullptr;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string_view WithoutBlanksAndDotsAtEnds(std::string_view name) {
    const auto first = name.find_first_not_of(" .");
    if (first == std::string_view::npos) return {};
    return name.substr(first, name.find_last_not_of(" .") - first + 1);
}

bool IsFolder(const fs::path& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

}  // namespace

std::string SafeFileName(std::string_view jobName) {
    std::string name;
    for (char c : jobName) name += CannotStandInName(c) ? '_' : c;
    name = std::string(WithoutBlanksAndDotsAtEnds(name));
    if (name.size() > kMaxNameBytes) {
        // name[end] is the first byte dropped. A character occupying bytes 199 to 201 moves the
        // cut from 200 back to 199, so it goes as a whole.
        std::size_t end = kMaxNameBytes;
        while (end > 0 && IsContinuationByte(name[end])) --end;
        // The cut can leave a blank or dot at the new end, hence the second trim.
        name = std::string(WithoutBlanksAndDotsAtEnds(name.substr(0, end)));
    }
    return name.empty() ? kNameWithoutJob : name;
}

fs::path ReportDialogFolder(const fs::path& lastReportFolder, const fs::path& documents) {
    if (IsFolder(lastReportFolder)) return lastReportFolder;
    // An absolute path makes the climb end at the root, which has no relative part left.
    fs::path folder = fs::absolute(documents);
    while (!IsFolder(folder) && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}

}  // namespace mv
