/*
 * Answers web requests from local folders, looked up by host name. Map stores each folder in
 * canonical form under the lower-case name. Respond parses the address, finds the folder, decodes
 * the path, resolves it and checks that it stays inside, all before the file is read. The content
 * type comes from the extension, else from the first bytes of the body just read.
 */
#include "app/webview/VirtualHostFolders.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>

#include "app/webview/detail/UrlParts.h"

namespace mv::webview {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Compares whole path elements, not characters: "/srv/a" contains "/srv/a/x.png" but not
// "/srv/ab/x.png". The folder itself does not count as inside.
bool IsInside(const fs::path& file, const fs::path& folder) {
    auto [folderEnd, fileIt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
    return folderEnd == folder.end() && fileIt != file.end();
}

std::string ReadWhole(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::map<std::string, std::string>& ContentTypesByExtension() {
    static const std::map<std::string, std::string> types = {
        {".html", "text/html; charset=utf-8"},
        {".htm", "text/html; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".json", "application/json"},
        {".png", "image/png"},
        {".jpg", "image/jpeg"},
        {".jpeg", "image/jpeg"},
        {".gif", "image/gif"},
        {".svg", "image/svg+xml"},
        {".webp", "image/webp"},
        {".bmp", "image/bmp"},
        {".ico", "image/x-icon"},
        {".pdf", "application/pdf"},
        {".txt", "text/plain; charset=utf-8"},
        {".woff", "font/woff"},
        {".woff2", "font/woff2"},
        {".ttf", "font/ttf"},
    };
    return types;
}

}  // namespace

std::string ContentTypeOf(const fs::path& file, std::string_view firstBytes) {
    const auto& types = ContentTypesByExtension();
    if (auto found = types.find(Lower(file.extension().string())); found != types.end()) return found->second;
    // Files without a known extension (a copied logo) are recognised by their signature.
    struct Signature {
        std::string_view magic;
        const char* type;
    };
    // Tried in order, and the first match wins; any text that starts with an XML declaration is
    // taken for SVG.
    static const Signature kSignatures[] = {
        {"\x89PNG", "image/png"},   {"\xFF\xD8\xFF", "image/jpeg"},
        {"GIF8", "image/gif"},      {"%PDF", "application/pdf"},
        {"BM", "image/bmp"},        {"<svg", "image/svg+xml"},
        {"<?xml", "image/svg+xml"},
    };
    for (const auto& signature : kSignatures) {
        if (firstBytes.starts_with(signature.magic)) return signature.type;
    }
    // Bytes 4 to 7 hold the RIFF size, so the format name starts at byte 8 and 12 bytes are
    // needed.
    if (firstBytes.size() >= 12 && firstBytes.substr(0, 4) == "RIFF" && firstBytes.substr(8, 4) == "WEBP")
        return "image/webp";
    return "application/octet-stream";
}

void VirtualHostFolders::Map(const std::string& hostName, const fs::path& folder) {
    std::error_code ec;
    // Resolves symbolic links and accepts a folder that does not exist yet. Respond resolves files
    // the same way, which IsInside relies on when it compares the two.
    fs::path canonical = fs::weakly_canonical(fs::absolute(folder), ec);
    if (ec) canonical = folder.lexically_normal();
    // A folder given with a trailing separator ends in an empty element, which no file path shares.
    if (!canonical.has_filename() && canonical.has_parent_path() && canonical != canonical.root_path())
        canonical = canonical.parent_path();
    folders_[Lower(hostName)] = canonical;
}

std::vector<nlohmann::ordered_json> VirtualHostFolders::RequestPatterns() const {
    std::vector<nlohmann::ordered_json> patterns;
    for (const auto& [host, folder] : folders_) patterns.push_back({{"urlPattern", "*://" + host + "/*"}});
    return patterns;
}

bool VirtualHostFolders::Serves(std::string_view url) const {
    auto parts = detail::ParseUrl(url);
    return parts && (parts->scheme == "http" || parts->scheme == "https") && folders_.contains(parts->host);
}

FolderResponse VirtualHostFolders::Respond(std::string_view url) const {
    auto parts = detail::ParseUrl(url);
    if (!parts) return {404, {}, {}};
    auto folder = folders_.find(parts->host);
    if (folder == folders_.end()) return {404, {}, {}};
    // Decoding comes before the inside check, so an encoded "%2e%2e" is judged as the ".." it
    // stands for.
    auto relative = detail::PercentDecode(parts->path);
    if (!relative) return {403, {}, {}};
    std::error_code ec;
    // relative_path drops the leading slash; joined with an absolute "/logo.png", the folder would
    // be replaced. Resolving ".." and links first means that a link leading out of the folder is
    // refused too.
    const fs::path file = fs::weakly_canonical(folder->second / fs::path(*relative).relative_path(), ec);
    if (ec || !IsInside(file, folder->second)) return {403, {}, {}};
    // A folder, such as the address "/" names, is answered like a missing file.
    if (!fs::is_regular_file(file, ec)) return {404, {}, {}};
    FolderResponse response{200, {}, ReadWhole(file)};
    response.contentType = ContentTypeOf(file, std::string_view(response.body).substr(0, 16));
    return response;
}

}  // namespace mv::webview
