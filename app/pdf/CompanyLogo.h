#pragma once

#include <filesystem>

namespace mv::pdf {

/// Keeps `copy` (the printout folder's "company_logo") in step with the template's logo file:
/// written anew when `source` exists and `copy` does not hold the same bytes; removed when
/// `source` does not exist (or is empty). Throws std::filesystem::filesystem_error with the
/// file layer's cause when the logo cannot be read or the copy cannot be written (no part of
/// it is left then), and EUnsafePath when the copy's folder is not the account's own.
void RefreshCompanyLogo(const std::filesystem::path& source, const std::filesystem::path& copy);

}  // namespace mv::pdf
