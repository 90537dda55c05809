/*
 * Answers a list of spectra by writing each element out as a text of its own and handing that to a
 * callback made for one spectrum. RewriteElement makes the text, and the callback's answer is then
 * reduced to a list entry.
 */
#include "spectral/SpectrumListAnswer.h"

#include "JsonReader.h"
#include "ListAnswer.h"
#include "NodeNumber.h"
#include "NumberFormat.h"

namespace verdal {
namespace {

constexpr std::string_view kSpectrumHead = "{\"type\": \"spectrum\"";
constexpr std::string_view kValuesHead = ",\"values\":[";

// The element as the spectrum text handed to the single export.
std::string RewriteElement(const JsonNode& element) {
    std::string text(kSpectrumHead);
    const JsonNode& values = JsonReader::Member(&element, "values");
    if (values.kind == JsonKind::Array) {
        text.append(kValuesHead);
        for (const JsonNode* value = values.firstChild; value != nullptr; value = value->nextSibling) {
            // Dropping the null closes the gap: 0.5, null, 0.7 becomes 0.5000,0.7000, and 0.7
            // moves from position 2 to 1.
            if (value->kind == JsonKind::Null) continue;
            AppendFixed(text, NumberOfNode(*value), 4);
            text.push_back(',');
        }
        // Removes the comma after the last value; an empty list ends in '[' and stays as it is.
        if (text.back() == ',') text.pop_back();
        text.push_back(']');
    }
    text.push_back('}');
    return text;
}

}  // namespace

std::string SpectrumListAnswer(std::string_view listText, const std::function<std::string(std::string_view)>& single) {
    JsonTree tree = JsonReader::Parse(listText);
    const JsonNode* root = tree.Root();
    const auto entryOf = [&](const JsonNode& element) { return EntryOfAnswer(single(RewriteElement(element))); };
    if (root != nullptr && root->kind == JsonKind::Object) return "[\"" + entryOf(*root) + "\"]";
    return ListAnswer(root, entryOf);
}

}  // namespace verdal
