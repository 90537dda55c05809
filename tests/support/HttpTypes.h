#pragma once

// Header lists shared by the test peers' request and reply values.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mv::test {

/// HTTP header fields in the order they came, names as sent.
using HeaderList = std::vector<std::pair<std::string, std::string>>;

/// The value of the first header `name` (compared case-insensitively), or "" when absent.
std::string FindHeader(const HeaderList& headers, std::string_view name);
/// Whether header `name` is present (case-insensitive).
bool HasHeader(const HeaderList& headers, std::string_view name);

}  // namespace mv::test
