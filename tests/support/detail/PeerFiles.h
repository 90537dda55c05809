#pragma once

// Where the peers' scripts live in the source tree.

#include <filesystem>

namespace mv::test::detail {

/// tests/peers of the source tree: ${MV_SOURCE_DIR}/tests/peers, else the folder known at build time.
std::filesystem::path PeersDir();

}  // namespace mv::test::detail
