// The answer shape of the list exports: a JSON array of strings without blanks, one entry per
// non-null element of the request array, in the order of the elements.
#pragma once

#include <string>
#include <string_view>

#include "Answer.h"
#include "JsonReader.h"

namespace verdal {

// The entry of one element from the answer of its single computation: the reason code alone
// when that answer is an error object, the answer itself otherwise.
inline std::string EntryOfAnswer(std::string answer) {
    if (auto reason = ReasonOfErrorObject(answer)) return std::string(*reason);
    return answer;
}

// ["entry","entry",...] with entryOf(element) for every element of root that is not null;
// "{}" when root is missing or no array.
template <class EntryOf>
std::string ListAnswer(const JsonNode* root, EntryOf&& entryOf) {
    if (!root || root->kind != JsonKind::Array) return std::string(kStartText);
    std::string answer = "[";
    for (const JsonNode* element = root->firstChild; element; element = element->nextSibling) {
        if (element->kind == JsonKind::Null) continue;
        if (answer.size() > 1) answer += ',';
        answer += '"';
        answer += entryOf(*element);
        answer += '"';
    }
    answer += ']';
    return answer;
}

}  // namespace verdal
