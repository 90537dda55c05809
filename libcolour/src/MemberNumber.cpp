/*
 * Finds the member through JsonReader::Member and switches on its kind, so integers and reals come
 * out as one double type.
 */
#include "MemberNumber.h"

namespace verdal {

double MemberNumber(const JsonNode* node, std::string_view key) {
    const JsonNode& member = JsonReader::Member(node, key);
    switch (member.kind) {
    case JsonKind::Integer:
        return member.integer;
    case JsonKind::Real:
        return member.real;
    default:
        return 0;
    }
}

}  // namespace verdal
