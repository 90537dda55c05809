/*
 * Finds the peers' folder, preferring a non-empty environment variable over the built-in path,
 * without checking that the folder exists.
 */
#include "tests/support/detail/PeerFiles.h"

#include <cstdlib>

namespace mv::test::detail {

std::filesystem::path PeersDir() {
    if (const char* source = std::getenv("MV_SOURCE_DIR"); source != nullptr && *source != '\0') {
        return std::filesystem::path(source) / "tests" / "peers";
    }
    return MV_TEST_PEERS_DIR;
}

}  // namespace mv::test::detail
