/*
 * Joins folder and name with one "/"; an empty folder gives "/name", a root path.
 */
#include "detail/FolderPath.h"

namespace mv::mvcouch::detail {

std::string InFolder(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() != '/') return folder + "/" + name;
    return folder + name;
}

}  // namespace mv::mvcouch::detail
