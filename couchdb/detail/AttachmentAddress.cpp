/*
 * Builds the download address of an attachment by comparing it with the expected local database
 * prefix; on a match the remainder is split into document id and file name, which are encoded
 * differently.
 */
#include "couchdb/detail/AttachmentAddress.h"

#include "couchdb/UriEncoding.h"

#include <string_view>

namespace mv::detail {
namespace {

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is not scanned again; `from`
    // must not be empty, or the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string LocalPrepressPrefix(const std::string& url, const std::string& user, const std::string& password) {
    bool older = url.find("5984/morvena-prepress/", 1) != std::string::npos;
    return "http://" + user + ":" + password + "@127.0.0.1:5984/" +
           (older ? "morvena-prepress/" : "morvena-prepress-2/");
}

}  // namespace

std::string AttachmentDownloadAddress(const std::string& url, bool alreadyEncoded, const std::string& user,
                                      const std::string& password) {
    std::string prefix = LocalPrepressPrefix(url, user, password);
    if (alreadyEncoded || url.rfind(prefix, 0) != 0) return ReplaceAll(ReplaceAll(url, " ", "%20"), "#", "%23");
    std::string rest = url.substr(prefix.size());
    // The last slash separates the two, so an id may contain slashes itself: "a/b/x #1.pdf"
    // becomes "a%2Fb/x%20%231.pdf".
    auto lastSlash = rest.rfind('/');
    std::string docId = lastSlash == std::string::npos ? std::string() : rest.substr(0, lastSlash);
    std::string name = lastSlash == std::string::npos ? rest : rest.substr(lastSlash + 1);
    rest = EncodeURIComponent(docId) + "/" + name;
    return prefix + ReplaceAll(ReplaceAll(rest, "#", "%23"), " ", "%20");
}

}  // namespace mv::detail
