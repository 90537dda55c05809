/*
 * Turns a text into a tree of linked nodes by recursive descent, then answers look-ups on it. The
 * JsonTree constructor copies the text, lets a JsonParser walk that copy, and keeps the nodes only
 * if a root value was read to its end. Strings are unescaped inside the copy and nodes point into
 * it, so nodes and copy must be freed together. A look-up that finds nothing answers a shared null
 * node, so look-ups can be chained without checks in between.
 */
#include "JsonReader.h"

#include "JsonNumberScan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace verdal {

namespace {

// Has static storage and no children, so a reference to it outlives every tree and a further
// look-up on it gives the null node again.
const JsonNode kNullNode{};

// Whether the NUL-terminated key equals wanted byte for byte.
bool KeyEquals(const char* key, std::string_view wanted) {
    for (char c : wanted) {
        // The test for NUL stops a wanted key with an embedded NUL from matching the terminator
        // and stepping past the end of key.
        if (*key != c || c == '\0') return false;
        ++key;
    }
    return *key == '\0';
}

}  // namespace

// Hands out the inline nodes first, then heap blocks of doubling size: the 9th node opens a block
// of 32, the 41st one of 64. Blocks are never resized, so the pointers between nodes stay valid as
// the tree grows.
inline JsonNode* JsonTree::NewNode() {
    JsonNode* node;
    if (usedInlineNodes_ < kInlineNodes) {
        node = reinterpret_cast<JsonNode*>(inlineNodes_) + usedInlineNodes_++;
    } else {
        // Both values start at 0, so this also holds when no block exists yet.
        if (usedInLastBlock_ == lastBlockSize_) {
            const size_t size = lastBlockSize_ ? lastBlockSize_ * 2 : 32;
            nodeBlocks_.push_back(std::make_unique_for_overwrite<JsonNode[]>(size));
            lastBlockSize_ = size;
            usedInLastBlock_ = 0;
        }
        node = &nodeBlocks_.back()[usedInLastBlock_++];
    }
    // The inline storage is raw bytes, so the node has to be constructed before its fields are
    // set.
    return new (node) JsonNode{};
}

// Reads one text into a tree; every method answers the position behind what it read, or null
// after a failure (whose diagnostic line has been written).
class JsonParser {
public:
    JsonParser(JsonTree& tree, char* copy, std::string_view original) : tree_(tree), copy_(copy), original_(original) {}

    // Answers the root, or null when the text does not parse.
    JsonNode* ParseRoot() {
        JsonNode* root = nullptr;
        char* end = ReadValue(copy_, nullptr, nullptr, 0, &root);
        return end ? root : nullptr;
    }

private:
    // Reads the value at a value position into a new child of parent (the root when parent is
    // null). A "]" answers its own position without creating a node.
    char* ReadValue(char* p, JsonNode* parent, const char* key, int depth, JsonNode** root) {
        for (;;) {
            switch (*p) {
            case '\0':
                return Fail(235, "unexpected end of text", p);
            case ' ':
            case '\t':
            case '\n':
            case '\r':
            // Commas count as white space, so "[1,,2]" and "[1 2]" both give two elements.
            case ',':
                ++p;
                continue;
            case '/': {
                char* behind = SkipComment(p, 319, 329);
                if (!behind) return nullptr;
                p = behind;
                continue;
            }
            // Left unread so that ReadArray sees it; this is how an empty array or one with a
            // trailing comma ends.
            case ']':
                return p;
            default:
                return ReadValueAt(p, parent, key, depth, root);
            }
        }
    }

    char* ReadValueAt(char* p, JsonNode* parent, const char* key, int depth, JsonNode** root) {
        const char c = *p;
        if (c == '{' || c == '[') {
            // The root is at depth 0, so 128 nested containers are read and the 129th fails. This
            // bounds the recursion.
            if (depth >= JsonReader::kMaxDepth) return Fail(0, "nesting too deep", p);
            JsonNode* node = Append(parent, key, c == '{' ? JsonKind::Object : JsonKind::Array, root);
            return c == '{' ? ReadObject(p + 1, node, depth + 1) : ReadArray(p + 1, node, depth + 1);
        }
        if (c == '"') {
            JsonNode* node = Append(parent, key, JsonKind::String, root);
            return ReadString(p + 1, &node->text);
        }
        // The node starts as Null and gets its number kind once the scan has succeeded.
        if (c == '-' || (c >= '0' && c <= '9')) return ReadNumber(p, Append(parent, key, JsonKind::Null, root));
        if (c == 't') return ReadWord(p, "true", 297, Append(parent, key, JsonKind::Bool, root), 1);
        if (c == 'f') return ReadWord(p, "false", 305, Append(parent, key, JsonKind::Bool, root), 0);
        if (c == 'n') return ReadWord(p, "null", 312, Append(parent, key, JsonKind::Null, root), 0);
        return Fail(334, "unexpected chars", p);
    }

    char* ReadObject(char* p, JsonNode* node, int depth) {
        for (;;) {
            const char* key = nullptr;
            p = ReadKey(p, &key);
            if (!p) return nullptr;
            if (!key) return p;  // behind the closing brace
            p = ReadValue(p, node, key, depth, nullptr);
            if (!p) return nullptr;
        }
    }

    // Reads a key position: answers the position of the member's value with *key set, or the
    // position behind "}" with *key left null.
    char* ReadKey(char* p, const char** key) {
        for (;;) {
            // Unsigned, so that bytes from 128 up are not negative and taken for white space
            // below.
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == 0) return Fail(226, "unexpected chars", p);
            if (c <= 32 || c == ',') {
                ++p;
                continue;
            }
            if (c == '}') return p + 1;
            if (c == '/') {
                p = SkipComment(p, 207, 217);
                if (!p) return nullptr;
                continue;
            }
            if (c != '"') return Fail(222, "unexpected chars", p);
            p = ReadString(p + 1, key);
            if (!p) return nullptr;
            while (*p >= 1 && static_cast<unsigned char>(*p) <= 32) ++p;
            if (*p != ':') return Fail(193, "unexpected chars", p);
            return p + 1;
        }
    }

    char* ReadArray(char* p, JsonNode* node, int depth) {
        for (;;) {
            p = ReadValue(p, node, nullptr, depth, nullptr);
            if (!p) return nullptr;
            // Covers both a bracket directly behind a value and one at which ReadValue stopped
            // without adding a node.
            if (*p == ']') return p + 1;
        }
    }

    // Unescapes the string that starts at p in place and answers the position behind its
    // closing quote; *text is the string, ended by a NUL where the closing quote (or less) was.
    char* ReadString(char* p, const char** text) {
        // An escape shrinks from two characters to one, so write never overtakes read and no
        // unread text is overwritten.
        char* write = p;
        char* read = p;
        for (;;) {
            const char c = *read;
            if (c == '\0') return Fail(163, "no closing quote for string", p);
            if (c == '"') break;
            if (c == '\\') {
                const char escaped = EscapedChar(read[1]);
                if (escaped) {
                    *write++ = escaped;
                    read += 2;
                    continue;
                }
            }
            *write++ = c;
            ++read;
        }
        *write = '\0';
        *text = p;
        return read + 1;
    }

    static char EscapedChar(char c) {
        switch (c) {
        case '"':
        case '/':
        case '\\':
            return c;
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
        }
    }

    char* ReadNumber(char* p, JsonNode* node) {
        const ScannedNumber number = ScanJsonNumber(p);
        if (number.end == p) return Fail(275, "invalid number", p);
        node->kind = number.isReal ? JsonKind::Real : JsonKind::Integer;
        node->integer = number.integer;
        node->real = number.real;
        // Rebuilds the end from p because the scan answers a const pointer.
        return p + (number.end - p);
    }

    char* ReadWord(char* p, const char* word, int site, JsonNode* node, int32_t integer) {
        const size_t length = std::strlen(word);
        // Only the prefix is compared, and strncmp stops at the NUL, so a shortened word at the
        // end of the text is not read past.
        if (std::strncmp(p, word, length) != 0) return Fail(site, "unexpected chars", p);
        node->integer = integer;
        return p + length;
    }

    // At a "/": skips a line or block comment. An endless line comment fails with lineSite,
    // a "/" that starts no comment with otherSite.
    char* SkipComment(char* p, int lineSite, int otherSite) {
        if (p[1] == '/') {
            char* lineFeed = std::strchr(p + 2, '\n');
            if (!lineFeed) return Fail(lineSite, "endless comment", p);
            return lineFeed + 1;
        }
        if (p[1] == '*') return SkipBlockComment(p);
        return Fail(otherSite, "unexpected chars", p);
    }

    char* SkipBlockComment(char* start) {
        char* p = start + 2;
        if (*p == '\0') return Fail(171, "endless comment", start);
        for (++p; *p; ++p) {
            if (*p == '/' && p[-1] == '*') return p + 1;
        }
        return Fail(177, "endless comment", start);
    }

    JsonNode* Append(JsonNode* parent, const char* key, JsonKind kind, JsonNode** root) {
        JsonNode* node = tree_.NewNode();
        node->kind = kind;
        node->key = key;
        // Only the root has no parent; calls for children pass a null root, which is not touched.
        if (!parent) {
            *root = node;
            return node;
        }
        // lastChild makes appending constant-time and keeps the children in text order; count must
        // grow with the chain because Element checks its index against it.
        if (parent->lastChild) parent->lastChild->nextSibling = node;
        else parent->firstChild = node;
        parent->lastChild = node;
        ++parent->count;
        return node;
    }

    // Answers null so that a caller can report and give up in one statement. Unescaping does not
    // shift the text behind a string, so an offset in the copy also fits the original, which is
    // printed as it was given.
    char* Fail(int site, const char* message, const char* at) {
        const size_t offset = static_cast<size_t>(at - copy_);
        const std::string_view rest = original_.substr(std::min(offset, original_.size()));
        std::fprintf(stderr, "JSON PARSE ERROR (%d): %s at %.*s\n", site, message, static_cast<int>(rest.size()),
                     rest.data());
        return nullptr;
    }

    JsonTree& tree_;
    char* copy_;
    std::string_view original_;
};

char* JsonTree::CopyText(std::string_view text) {
    char* copy = inlineText_;
    // The terminator needs room too: 191 characters still fit inline, 192 go to the heap.
    if (text.size() + 1 > kInlineText) {
        heapText_ = std::make_unique_for_overwrite<char[]>(text.size() + 1);
        copy = heapText_.get();
    }
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (!text.empty()) std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// The counters must be reset together with the blocks, or NewNode would index into a block that is
// gone.
void JsonTree::FreeAll() {
    root_ = nullptr;
    heapText_.reset();
    nodeBlocks_.clear();
    usedInlineNodes_ = 0;
    usedInLastBlock_ = 0;
    lastBlockSize_ = 0;
}

JsonTree::JsonTree(std::string_view text) {
    try {
        JsonParser parser(*this, CopyText(text), text);
        root_ = parser.ParseRoot();
        // Drops the nodes read before the failure, so no partial tree can be seen.
        if (!root_) FreeAll();
    } catch (const std::bad_alloc&) {
        FreeAll();
    }
}

// The tree is built directly in the caller's object, which the pointers into its inline storage
// depend on.
JsonTree JsonReader::Parse(std::string_view text) { return JsonTree(text); }

const JsonNode& JsonReader::Member(const JsonNode* node, std::string_view key) {
    // Array children have no keys. Scalars need no test, as they have no children to search.
    if (!node || node->kind == JsonKind::Array) return kNullNode;
    for (const JsonNode* child = node->firstChild; child; child = child->nextSibling) {
        if (child->key && KeyEquals(child->key, key)) return *child;
    }
    return kNullNode;
}

// Walks the sibling chain from the start, so the cost grows with index.
const JsonNode& JsonReader::Element(const JsonNode* node, int32_t index) {
    if (!node || index < 0 || index >= node->count) return kNullNode;
    const JsonNode* child = node->firstChild;
    for (int32_t i = 0; i < index && child; ++i) child = child->nextSibling;
    return child ? *child : kNullNode;
}

// References to nodes of this tree, and their keys and texts, are invalid afterwards; the shared
// null node is not affected.
void JsonReader::Release(JsonTree& tree) { tree.FreeAll(); }

const JsonNode& JsonReader::NullNode() { return kNullNode; }

}  // namespace verdal
