#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace mv::detail {

/// The four numbers of a file version (major, minor, release, build).
using FileVersion = std::array<unsigned, 4>;

/// "1.2.3" or "1.2.3.4" (missing numbers are 0); nothing for other texts.
std::optional<FileVersion> ParseFileVersion(std::string_view text);

/// "major.minor.release", with ".build" only when the build number is not 0.
std::string FormatFileVersion(const FileVersion& version);

}  // namespace mv::detail
