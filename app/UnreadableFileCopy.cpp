/*
 * Reads the file into memory once, then tries numbered names beside it until one already holds the
 * same bytes or is free. Repeated calls with unchanged content therefore settle on one copy.
 */
#include "app/UnreadableFileCopy.h"

#include "foundation/detail/AtomicFile.h"

#include <string>
#include <system_error>

namespace mv {
namespace {

namespace fs = std::filesystem;

// Enough names for every different broken content a person could leave behind.
constexpr int kMaxCopies = 100;

fs::path CopyName(const fs::path& file, int number) {
    std::string name = file.filename().string() + ".unreadable";
    // For "a.json" the names run "a.json.unreadable", "a.json.unreadable-2" and so on; number 1 is
    // never written out.
    if (number > 1) name += "-" + std::to_string(number);
    return file.parent_path() / name;
}

bool Holds(const fs::path& copy, const std::string& bytes) {
    try {
        return detail::ReadWholeFile(copy) == bytes;
    } catch (const std::system_error&) {
        // A copy that cannot be read counts as different, so the search moves on to the next
        // number.
        return false;
    }
}

}  // namespace

std::optional<fs::path> KeepCopyBeside(const fs::path& file) {
    std::string bytes;
    try {
        bytes = detail::ReadWholeFile(file);
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    for (int number = 1; number <= kMaxCopies; ++number) {
        const fs::path copy = CopyName(file, number);
        std::error_code error;
        // The link itself is examined, so a dangling symbolic link also counts as a taken name.
        if (fs::exists(fs::symlink_status(copy, error))) {
            if (Holds(copy, bytes)) return copy;
            continue;
        }
        try {
            detail::ReplaceFileAtomically(copy, bytes, detail::FileAccess::Private);
            return copy;
        } catch (const fs::filesystem_error&) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

}  // namespace mv
