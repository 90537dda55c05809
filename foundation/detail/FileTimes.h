#pragma once

#include "foundation/DateTime.h"

#include <filesystem>

namespace mv::detail {

/// The last-write time of a directory entry in local time; 0 when it cannot be read.
TDate LocalLastWriteTime(const std::filesystem::path& file);

}  // namespace mv::detail
