/*
 * Parses an argument text and copies three named numbers into a triple; the tree stays in a local
 * variable while its root pointer is in use.
 */
#include "ColourText.h"

#include "MemberNumber.h"

namespace verdal {

Lab LabOfNode(const JsonNode* node) {
    return {MemberNumber(node, "L"), MemberNumber(node, "a"), MemberNumber(node, "b")};
}

Lab ReadLabText(std::string_view text) {
    JsonTree tree = JsonReader::Parse(text);
    return LabOfNode(tree.Root());
}

XYZ ReadXYZText(std::string_view text) {
    JsonTree tree = JsonReader::Parse(text);
    const JsonNode* root = tree.Root();
    return {MemberNumber(root, "X"), MemberNumber(root, "Y"), MemberNumber(root, "Z")};
}

}  // namespace verdal
