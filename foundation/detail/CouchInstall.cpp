/*
 * Locates CouchDB's data folder by probing installation folders in order for bin/couchjs.
 */
#include "foundation/detail/CouchInstall.h"

#include <stdexcept>

namespace mv::detail {

std::vector<std::filesystem::path> CouchInstallCandidates() { return {"/opt/couchdb", "/usr/local"}; }

std::string CouchDataFolderFrom(const std::vector<std::filesystem::path>& candidates) {
    for (const auto& folder : candidates) {
        std::error_code ec;
        // A folder that cannot be examined counts as one without CouchDB.
        if (!std::filesystem::exists(folder / "bin" / "couchjs", ec)) continue;
        const auto varLib = folder / "var" / "lib" / "couchdb";
        if (std::filesystem::is_directory(varLib, ec)) return varLib.string() + "/";
        // Returned without a check that it exists.
        return (folder / "data").string() + "/";
    }
    throw std::runtime_error("CouchDB installation folder not detected");
}

}  // namespace mv::detail
