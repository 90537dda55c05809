#pragma once

#include "tests/support/TestFiles.h"

#include <filesystem>
#include <string_view>

namespace mv::test {

/// Writes `bytes` as the whole file `leaf` of `folder` and answers its path.
inline std::filesystem::path WriteIn(const TempDir& folder, std::string_view leaf, std::string_view bytes) {
    auto file = folder.Path() / leaf;
    WriteFile(file, bytes);
    return file;
}

}  // namespace mv::test
