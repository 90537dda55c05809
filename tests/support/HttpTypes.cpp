/*
 * Looks up header fields by name without regard to case, with one search shared by both public
 * functions; the first match wins.
 */
#include "tests/support/HttpTypes.h"

#include <algorithm>
#include <cctype>

namespace mv::test {

namespace {

// The casts are needed because std::tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The pointer refers into `headers` and is valid only while that list is unchanged.
const std::pair<std::string, std::string>* Find(const HeaderList& headers, std::string_view name) {
    const auto found =
        std::find_if(headers.begin(), headers.end(), [&](const auto& header) { return SameName(header.first, name); });
    return found == headers.end() ? nullptr : &*found;
}

}  // namespace

// An absent header and one with an empty value both give ""; HasHeader tells them apart.
std::string FindHeader(const HeaderList& headers, std::string_view name) {
    const auto* header = Find(headers, name);
    return header ? header->second : std::string();
}

bool HasHeader(const HeaderList& headers, std::string_view name) { return Find(headers, name) != nullptr; }

}  // namespace mv::test
