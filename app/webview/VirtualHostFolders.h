#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace mv::webview {

/// A response made from a mapped folder.
struct FolderResponse {
    int status = 404;
    std::string contentType;
    std::string body;
};

/// Serves folders under virtual host names ("http://resources/logo.png" reads
/// <folder>/logo.png). A path that leads outside its folder is refused.
class VirtualHostFolders {
public:
    /// Maps a host name (any case) to a folder; a later mapping of the name replaces it.
    void Map(const std::string& hostName, const std::filesystem::path& folder);

    /// The request patterns to pause ("Fetch.enable" form), one per host name.
    std::vector<nlohmann::ordered_json> RequestPatterns() const;
    /// True when the address names a mapped host.
    bool Serves(std::string_view url) const;
    /// 200 with the file, 403 for a path outside the folder, 404 for a missing file.
    FolderResponse Respond(std::string_view url) const;

private:
    std::map<std::string, std::filesystem::path> folders_;
};

/// The Content-Type of a file, from its extension, else from its first bytes.
std::string ContentTypeOf(const std::filesystem::path& file, std::string_view firstBytes);

}  // namespace mv::webview
