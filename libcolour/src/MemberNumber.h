// Reading numbers out of a parsed argument text.
#pragma once

#include <string_view>

#include "JsonReader.h"

namespace verdal {

// The number of the first member key of node: an integer or real node gives its value, every
// other node (missing, string, bool, null, object, array) gives 0. A missing node gives 0.
double MemberNumber(const JsonNode* node, std::string_view key);

}  // namespace verdal
