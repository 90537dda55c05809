/*
 * Gives the version built into the program, for an empty path or the program's own file; other
 * files get the error text.
 */
#include "foundation/TApp.h"

#include "foundation/detail/FileVersion.h"

#include <system_error>

#ifndef MV_PROJECT_VERSION
#error "MV_PROJECT_VERSION must be defined by the build"
#endif

namespace mv {
namespace {

constexpr std::string_view kNoVersion = "Err.0";

bool IsOwnExecutable(const std::filesystem::path& file) {
    std::error_code ec;
    // Compares the files themselves rather than path texts, so a link to the program matches. A
    // missing file gives false.
    return std::filesystem::equivalent(file, "/proc/self/exe", ec) && !ec;
}

}  // namespace

std::string TApp::GetAppVersion(const std::filesystem::path& specificFile) {
    if (!specificFile.empty() && !IsOwnExecutable(specificFile)) return std::string(kNoVersion);
    auto version = detail::ParseFileVersion(MV_PROJECT_VERSION);
    return version ? detail::FormatFileVersion(*version) : std::string(kNoVersion);
}

}  // namespace mv
