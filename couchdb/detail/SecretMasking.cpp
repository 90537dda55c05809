#include "couchdb/detail/SecretMasking.h"

#include <regex>

namespace mv::detail {

std::string MaskSecrets(std::string_view text) {
    static const std::regex userInfo(R"(([A-Za-z][A-Za-z0-9+.\-]*://)[^/@\s"?#]*@)");
    static const std::regex passwordMember(R"re(("password"\s*:\s*)"(?:[^"\\]|\\.)*")re");
    std::string masked = std::regex_replace(std::string(text), userInfo, "$1*****@");
    return std::regex_replace(masked, passwordMember, "$1\"*****\"");
}

}  // namespace mv::detail
