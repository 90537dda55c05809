/*
 * Measures files and folders, words sizes for display, deletes folders and aged logs, and builds
 * file names. For a listing, DescribeFile reads each chosen entry and passes its size to
 * BytesToDisplay, where ChooseSizeRow picks unit and decimals. The folder walks use error codes,
 * so a folder that can't be opened ends the walk with what was gathered so far. DeleteDir,
 * GetOldestFilesInFolder and ClearLogs tell folders from files by the entry's own status, which
 * keeps them from walking into linked folders. ClearLogs throws on a failed deletion only when its
 * caller asks for that.
 */
#include "foundation/TApp.h"

#include "foundation/NumberFormat.h"
#include "foundation/TStr.h"
#include "foundation/detail/FileSelection.h"
#include "foundation/detail/FileTimes.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace mv {
namespace fs = std::filesystem;
namespace {

struct SizeRow {
    double number;
    int decimals;
    const char* unit;
};

SizeRow ChooseSizeRow(std::int64_t bytes) {
    const double kb = static_cast<double>(bytes) / 1024, mb = kb / 1024, gb = mb / 1024;
    if (kb < 1) return {static_cast<double>(bytes), 0, "bytes"};
    if (kb < 10) return {kb, 2, "KB"};
    if (kb < 100) return {kb, 1, "KB"};
    if (mb < 1) return {kb, 0, "KB"};
    if (mb < 10) return {mb, 2, "MB"};
    if (mb < 100) return {mb, 1, "MB"};
    if (gb < 1) return {mb, 0, "MB"};
    if (gb < 10) return {gb, 2, "GB"};
    if (gb < 100) return {gb, 1, "GB"};
    return {gb, 0, "GB"};
}

// A link to a folder has the type symlink here and so counts as a plain entry. DeleteDir depends
// on this to remove the link instead of emptying its target. A failed status query also gives
// false.
bool IsRealFolder(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::directory;
}

TSearchRecDB DescribeFile(const fs::directory_entry& entry) {
    std::error_code ec;
    auto size = static_cast<std::int64_t>(entry.file_size(ec));
    // On failure file_size returns the largest unsigned value, which would turn into -1 here.
    if (ec) size = 0;
    return {entry.path().filename().string(), detail::LocalLastWriteTime(entry.path()), size,
            TApp::BytesToDisplay(size)};
}

[[noreturn]] void ThrowPurgeFailure(const fs::path& file, int error) {
    throw std::runtime_error("PurgFiles() Failed on file\r\n" + file.string() + "\r\n\r\n" +
                             std::generic_category().message(error));
}

}  // namespace

// Follows links, so a link reports its target's size. -1 stands for a missing or unreadable file,
// which keeps it apart from an empty file or a folder, both 0.
std::int64_t TApp::FileSize(const fs::path& aFilename) {
    std::error_code ec;
    auto status = fs::status(aFilename, ec);
    if (ec || !fs::exists(status)) return -1;
    if (fs::is_directory(status)) return 0;
    auto size = fs::file_size(aFilename, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

std::string TApp::BytesToDisplay(std::int64_t A) {
    SizeRow row = ChooseSizeRow(A);
    return FormatGrouped(row.number, row.decimals, ProgramNumberFormat()) + " " + row.unit;
}

std::int64_t TApp::GetDirSize(const fs::path& dir, bool) {
    std::int64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        // Links are left out, so a file is not counted again through a link to it. An entry whose
        // size can't be read adds nothing.
        if (it->symlink_status(sizeError).type() != fs::file_type::regular) continue;
        auto size = it->file_size(sizeError);
        if (!sizeError) total += static_cast<std::int64_t>(size);
    }
    return total;
}

void TApp::DeleteDir(const fs::path& DirName, bool SkipFolderDelete) {
    std::error_code ec;
    // A symbolic link given as the folder is no folder of its own: only the link may go, never
    // what it points to. A trailing separator would make the link's status its target's.
    const fs::path root = DirName.has_filename() ? DirName : DirName.parent_path();
    if (fs::is_symlink(fs::symlink_status(root, ec))) {
        if (!SkipFolderDelete) fs::remove(root, ec);
        return;
    }
    for (fs::directory_iterator it(DirName, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsRealFolder(*it)) {
            // Subfolders are removed even when the top folder is to stay; SkipFolderDelete holds
            // for the outermost call only.
            DeleteDir(it->path(), false);
        } else {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
    if (!SkipFolderDelete) {
        std::error_code ignored;
        // Removes an empty folder only, so an entry that could not be deleted above also keeps its
        // parent folders in place.
        fs::remove(DirName, ignored);
    }
}

std::string TApp::GetOldestFilesInFolder(const fs::path& path, std::int64_t upToFileSize) {
    std::vector<TSearchRecDB> files;
    std::error_code ec;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        if (IsRealFolder(*it) || it->path().filename().string().find("job_") == std::string::npos) continue;
        files.push_back(DescribeFile(*it));
    }
    // Starting from an explicit array makes an empty selection come out as "[]"; a default JSON
    // value would print "null".
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const auto& file : detail::TakeWhileTotalBelow(files, upToFileSize)) list.push_back(file);
    return list.dump();
}

void TApp::ClearLogs(const fs::path& AFileMask, std::uint16_t AOlderThanDays, bool AFailOnError,
                     std::int32_t maxDeleted) {
    // A mask without a folder part applies to the current directory.
    const fs::path folder = AFileMask.has_parent_path() ? AFileMask.parent_path() : fs::path(".");
    const std::string pattern = AFileMask.filename().string();
    const TDate today = TodayLocal();
    int handled = 0;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsRealFolder(*it) || !detail::MatchesFileMask(pattern, name)) continue;
        // The limit itself counts as old enough: with 7, a file aged 6 days stays and one aged 7
        // days goes.
        if (detail::AgeInDays(today, detail::LocalLastWriteTime(it->path())) < AOlderThanDays) continue;
        // Zero means no limit. The count covers attempts, so a file that could not be removed uses
        // up one of them.
        if (maxDeleted != 0 && handled >= maxDeleted) continue;
        ++handled;
        // errno is saved at once because the status query below may overwrite it.
        int error = std::remove(it->path().c_str()) == 0 ? 0 : errno;
        std::error_code existsError;
        // What counts is whether the entry is still there, not what remove returned: a file that
        // another process deleted first raises no error. The link's own status is used so that a
        // link with no target still counts as present.
        if (AFailOnError && fs::exists(fs::symlink_status(it->path(), existsError)))
            ThrowPurgeFailure(it->path(), error);
    }
}

// The stamp is local time to the second, so 07:08:09 ends it with "-070809". Calls within one
// second with the same arguments give the same name.
std::string TApp::LogFileName(std::string_view path, std::string_view logObject, std::string_view extension) {
    const DateTimeParts now = DecodeDateTime(NowLocal());
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day, now.hour, now.minute,
                  now.second);
    return std::string(path) + "/" + stamp + "_" + std::string(logObject) + "." + std::string(extension);
}

std::string TApp::EncodeValidFileName(std::string_view ASrc) {
    std::string out(ASrc);
    // Working byte by byte keeps UTF-8 intact, since the replaced characters are ASCII and never
    // occur inside a multi-byte sequence. Different sources can meet in one name: "a b" and "a/b"
    // both give "a_b".
    for (char& c : out)
        if (std::string_view("/\\:*?\"<>| ").find(c) != std::string_view::npos) c = '_';
    return out;
}

}  // namespace mv
