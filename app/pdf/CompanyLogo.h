#pragma once

#include <filesystem>

namespace mv::pdf {

/// Keeps `copy` (the printout folder's "company_logo") in step with the template's logo file:
/// copied when `source` exists, unless a file of the same size is already there; removed when
/// `source` does not exist (or is empty). Throws std::filesystem::filesystem_error when the
/// copy fails.
void RefreshCompanyLogo(const std::filesystem::path& source, const std::filesystem::path& copy);

}  // namespace mv::pdf
