// Colour triples read from argument texts: a text that does not parse, a root that is no
// object and members that are missing or no numbers all read as 0.
#pragma once

#include <string_view>

#include "ColourTriples.h"
#include "JsonReader.h"

namespace verdal {

// "L", "a" and "b" of node.
Lab LabOfNode(const JsonNode* node);
// "L", "a" and "b" of a Lab text.
Lab ReadLabText(std::string_view text);
// "X", "Y" and "Z" of an XYZ text.
XYZ ReadXYZText(std::string_view text);

}  // namespace verdal
