// The number of a node by the rule of MemberNumber: an integer or real node gives its value,
// every other node gives 0. Used where the node is an array element rather than a member.
#pragma once

#include "JsonReader.h"

namespace verdal {

inline double NumberOfNode(const JsonNode& node) {
    if (node.kind == JsonKind::Integer) return node.integer;
    if (node.kind == JsonKind::Real) return node.real;
    return 0.0;
}

}  // namespace verdal
