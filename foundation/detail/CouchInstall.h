#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace mv::detail {

/// Installation folders where a Linux CouchDB is looked for, in order.
std::vector<std::filesystem::path> CouchInstallCandidates();

/// The data folder (with a final "/") of the first candidate holding bin/couchjs:
/// its var/lib/couchdb when that is a folder, else its data.
/// Throws std::runtime_error "CouchDB installation folder not detected".
std::string CouchDataFolderFrom(const std::vector<std::filesystem::path>& candidates);

}  // namespace mv::detail
