// Lenient JSON reader of the argument texts: optional and repeated commas, comments,
// hexadecimal and octal integers; whatever follows the first value is ignored.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace verdal {

enum class JsonKind : int32_t { Null = 0, Object = 1, Array = 2, String = 3, Integer = 4, Real = 5, Bool = 6 };

// One value of a parsed text. Keys and strings point into the tree's own copy of the text.
struct JsonNode {
    JsonKind kind = JsonKind::Null;
    const char* key = nullptr;   // member name; none for array elements and the root
    const char* text = nullptr;  // unescaped value of a string node
    int32_t integer = 0;         // integer value; 1/0 for a bool; first integer scan of a real
    double real = 0.0;           // real value; an integer node carries its value here too
    int32_t count = 0;           // number of children
    JsonNode* firstChild = nullptr;
    JsonNode* nextSibling = nullptr;
    JsonNode* lastChild = nullptr;
};

// A parsed text: owns its nodes and its copy of the text. Small texts live inside the tree
// itself, so it can be neither copied nor moved; JsonReader::Parse hands it out as a value.
class JsonTree {
public:
    JsonTree(const JsonTree&) = delete;
    JsonTree& operator=(const JsonTree&) = delete;

    // The root node, or null when the text did not parse (or was released).
    const JsonNode* Root() const { return root_; }

private:
    friend class JsonReader;
    friend class JsonParser;
    explicit JsonTree(std::string_view text);  // parses text
    JsonNode* NewNode();
    char* CopyText(std::string_view text);
    void FreeAll();

    static constexpr size_t kInlineNodes = 8;
    static constexpr size_t kInlineText = 192;
    JsonNode* root_ = nullptr;
    std::unique_ptr<char[]> heapText_;
    char inlineText_[kInlineText];
    alignas(JsonNode) unsigned char inlineNodes_[kInlineNodes * sizeof(JsonNode)];  // raw
    size_t usedInlineNodes_ = 0;
    std::vector<std::unique_ptr<JsonNode[]>> nodeBlocks_;
    size_t usedInLastBlock_ = 0;
    size_t lastBlockSize_ = 0;
};

class JsonReader {
public:
    // Deepest nesting of objects and arrays read; a deeper text does not parse.
    static constexpr int kMaxDepth = 128;  // kept small for callers on threads with small stacks

    // Parses one value from the start of text. A text that does not parse gives a tree without
    // root and one diagnostic line on stderr ("JSON PARSE ERROR (site): ... at rest").
    static JsonTree Parse(std::string_view text);
    static JsonTree Parse(const char* text) { return Parse(std::string_view(text ? text : "")); }

    // The first child of node whose key equals key byte for byte; the null node otherwise,
    // always on an array or a missing node.
    static const JsonNode& Member(const JsonNode* node, std::string_view key);

    // The child at 0-based position index; the null node past either end or on a missing node.
    static const JsonNode& Element(const JsonNode* node, int32_t index);

    // Frees the nodes and the text copy; the tree answers no root afterwards.
    static void Release(JsonTree& tree);

    // The one shared, read-only node of kind null that look-ups answer for what is missing.
    static const JsonNode& NullNode();
};

}  // namespace verdal
