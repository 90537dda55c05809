// Fuzzes JsonReader::Parse and the look-ups on every tree it builds; checks the tree's shape.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "JsonReader.h"

using verdal::JsonKind;
using verdal::JsonNode;
using verdal::JsonReader;

namespace {

// Aborts instead of using assert, so the checks also hold in builds that define NDEBUG, and the
// fuzzer records the input as a crash.
void Require(bool condition) {
    if (!condition) std::abort();
}

// Walks the tree: counts match the children, keys only inside objects, every look-up lands.
void Walk(const JsonNode* node, int depth) {
    // The root counts as depth 0. The bound also limits the recursion of this walk.
    Require(depth <= JsonReader::kMaxDepth);
    int32_t children = 0;
    const JsonNode* last = nullptr;
    for (const JsonNode* child = node->firstChild; child; child = child->nextSibling) {
        Require((child->key != nullptr) == (node->kind == JsonKind::Object));
        // Asks only that the key is found, not that it leads to this child: with a duplicate key
        // the look-up gives the first one.
        if (child->key) Require(&JsonReader::Member(node, child->key) != &JsonReader::NullNode());
        if (child->kind == JsonKind::String) Require(std::strlen(child->text) < (1u << 30));
        Require(&JsonReader::Element(node, children) == child);
        Walk(child, depth + 1);
        last = child;
        ++children;
    }
    // For an empty container or a plain value the loop does not run, so the count must be 0 and
    // lastChild null.
    Require(children == node->count && last == node->lastChild);
    Require(&JsonReader::Element(node, children) == &JsonReader::NullNode());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string before = text;
    verdal::JsonTree tree = JsonReader::Parse(text);
    Require(text == before);
    // Refused text leaves a null root, which is a valid outcome with nothing to walk.
    if (tree.Root()) Walk(tree.Root(), 0);
    JsonReader::Release(tree);
    Require(tree.Root() == nullptr);
    return 0;
}
