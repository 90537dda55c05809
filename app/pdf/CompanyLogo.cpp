/*
 * Brings a copy of a logo file in line with its source, writing only when the bytes differ and
 * removing the copy when there is no source.
 */
#include "app/pdf/CompanyLogo.h"

#include "foundation/OwnFolders.h"
#include "foundation/detail/AtomicFile.h"

#include <system_error>

namespace mv::pdf {
namespace fs = std::filesystem;
namespace {

// Whether `copy` holds `bytes` already.
bool Holds(const fs::path& copy, const std::string& bytes) {
    std::error_code error;
    // A missing copy sets `error` and counts as different; another size settles the question
    // without reading the copy.
    if (fs::file_size(copy, error) != bytes.size() || error) return false;
    try {
        return detail::ReadWholeFile(copy) == bytes;
    } catch (const std::system_error&) {
        return false;
    }
}

std::string LogoBytes(const fs::path& source) {
    try {
        return detail::ReadWholeFile(source);
    } catch (const std::system_error& e) {
        throw fs::filesystem_error("Cannot read file", source, e.code());
    }
}

}  // namespace

void RefreshCompanyLogo(const fs::path& source, const fs::path& copy) {
    std::error_code error;
    const bool sourceExists = !source.empty() && fs::is_regular_file(source, error);
    if (!sourceExists) {
        // A copy that is already absent is no error, and a failed removal is not reported.
        fs::remove(copy, error);
        return;
    }
    const std::string bytes = LogoBytes(source);
    if (Holds(copy, bytes)) return;
    MakeOwnFolderFor(copy);
    detail::WriteWholeFile(copy, bytes);
}

}  // namespace mv::pdf
