// The nesting depth of a JSON text, measured without reading it, for readers that descend one
// level of the call stack per level of the text (jansson), before they are given the text.
#pragma once

#include <string_view>

namespace verdal {

// Whether no more than maxDepth objects and arrays are open at any point of the text, brackets
// inside strings not counted. One pass; a text that is not JSON is measured all the same.
bool NestingDepthAtMost(std::string_view text, int maxDepth);

}  // namespace verdal
