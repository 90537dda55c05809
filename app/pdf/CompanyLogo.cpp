#include "app/pdf/CompanyLogo.h"

#include "foundation/detail/AtomicFile.h"

#include <algorithm>
#include <fstream>
#include <system_error>

namespace mv::pdf {
namespace fs = std::filesystem;
namespace {

// Whether two regular files hold the same bytes, read side by side in blocks.
bool SameContent(const fs::path& a, const fs::path& b) {
    std::error_code error;
    if (!fs::is_regular_file(b, error) || fs::file_size(a, error) != fs::file_size(b, error) || error) return false;
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    char blockA[65536];
    char blockB[65536];
    while (first && second) {
        first.read(blockA, sizeof blockA);
        second.read(blockB, sizeof blockB);
        if (first.gcount() != second.gcount() || !std::equal(blockA, blockA + first.gcount(), blockB)) return false;
    }
    return first.eof() && second.eof();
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
        fs::remove(copy, error);
        return;
    }
    if (SameContent(source, copy)) return;
    fs::create_directories(copy.parent_path());
    detail::WriteWholeFile(copy, LogoBytes(source));
}

}  // namespace mv::pdf
