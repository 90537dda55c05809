/*
 * Reads a request text into a ToneValueRequest that the tone-value calculations can use without
 * the JSON tree. ReadToneValueRequest parses once and lets the helpers fetch each member from the
 * root. The points list steers a further lookup, because each point's number is also the name of
 * the root member that holds its tints. Members of the wrong kind become empty lists, empty text
 * or default numbers, and no error is reported.
 */
#include "tonevalue/ToneValueRequest.h"

#include "ColourText.h"
#include "JsonReader.h"
#include "MemberNumber.h"
#include "NodeNumber.h"

namespace verdal {
namespace {

constexpr double kDefaultPaperDensity = 0.0;
constexpr double kDefaultYuleNielsenFactor = 1.0;

// Patch numbers and points: an integer's value, the integer a real's text begins with, 1 for
// true; 0 for anything else.
int32_t WholeNumberOfNode(const JsonNode& node) {
    switch (node.kind) {
    case JsonKind::Integer:
    case JsonKind::Real:
    case JsonKind::Bool:
        return node.integer;
    default:
        return 0;
    }
}

// A given 0 is kept; the fallback is for nodes that are not numbers, so a density written as the
// string "0.1" takes it as well.
double NumberOr(const JsonNode& node, double fallback) {
    if (node.kind == JsonKind::Integer || node.kind == JsonKind::Real) return NumberOfNode(node);
    return fallback;
}

// The element is not tested for being an object; each field is looked up on its own, and a patch
// is recorded whatever the lookups yield.
PatchRecord ReadPatch(const JsonNode& element) {
    return {WholeNumberOfNode(JsonReader::Member(&element, "patch")), MemberNumber(&element, "density"),
            LabOfNode(&element)};
}

// The non-null elements of the member key; none when it is missing or no array.
PatchList ReadPatchList(const JsonNode* root, std::string_view key) {
    PatchList patches;
    const JsonNode& list = JsonReader::Member(root, key);
    // Returning the empty list matters later: without solids the density form gives no value,
    // while the L*a*b* forms fall back to (0, 0, 0).
    if (list.kind != JsonKind::Array) return patches;
    for (const JsonNode* element = list.firstChild; element; element = element->nextSibling)
        if (element->kind != JsonKind::Null) patches.push_back(ReadPatch(*element));
    return patches;
}

std::vector<TonePoint> ReadPoints(const JsonNode* root) {
    std::vector<TonePoint> points;
    const JsonNode& list = JsonReader::Member(root, "points");
    if (list.kind != JsonKind::Array) return points;
    for (const JsonNode* element = list.firstChild; element; element = element->nextSibling) {
        // A null point is skipped here, since WholeNumberOfNode would otherwise turn it into a
        // point 0.
        if (element->kind == JsonKind::Null) continue;
        TonePoint point;
        point.nominal = WholeNumberOfNode(*element);
        // The key is made from the number and not from the text as written, so a point given as
        // 50.7 becomes 50 and reads its tints from the member "50".
        point.key = std::to_string(point.nominal);
        point.tints = ReadPatchList(root, point.key);
        points.push_back(std::move(point));
    }
    return points;
}

std::string TextOfMember(const JsonNode* root, std::string_view key) {
    const JsonNode& member = JsonReader::Member(root, key);
    // The null test is needed because a std::string must not be built from a null pointer.
    if (member.kind != JsonKind::String || member.text == nullptr) return {};
    return member.text;
}

}  // namespace

ToneValueRequest ReadToneValueRequest(std::string_view text) {
    JsonTree tree = JsonReader::Parse(text);
    const JsonNode* root = tree.Root();
    ToneValueRequest request;
    request.points = ReadPoints(root);
    request.solids = ReadPatchList(root, "solid_patches");
    request.papers = ReadPatchList(root, "paper_patches");
    request.paperDensity = NumberOr(JsonReader::Member(root, "paper_density"), kDefaultPaperDensity);
    request.yuleNielsenFactor = NumberOr(JsonReader::Member(root, "yule_nielson_factor"), kDefaultYuleNielsenFactor);
    request.filter = TextOfMember(root, "filter");
    // Must stay behind the last read, as root refers into the tree.
    JsonReader::Release(tree);
    return request;
}

}  // namespace verdal
