#include "app/pdf/CompanyLogo.h"

namespace mv::pdf {
namespace fs = std::filesystem;

void RefreshCompanyLogo(const fs::path& source, const fs::path& copy) {
    std::error_code error;
    const bool sourceExists = !source.empty() && fs::is_regular_file(source, error);
    if (!sourceExists) {
        fs::remove(copy, error);
        return;
    }
    if (fs::exists(copy, error)) {
        if (fs::file_size(copy, error) == fs::file_size(source)) return;
        fs::remove(copy);
    }
    fs::create_directories(copy.parent_path());
    fs::copy_file(source, copy);
}

}  // namespace mv::pdf
