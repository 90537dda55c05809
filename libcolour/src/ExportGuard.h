// The one wrapper every export runs its body in: no exception ever crosses the C boundary.
#pragma once

#include <string>
#include <string_view>

#include "ResultStore.h"

namespace verdal {

// Runs body and answers its value; any exception gives the export's failure answer instead.
template <class Answer, class Body>
Answer GuardExport(Answer failureAnswer, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failureAnswer;
    }
}

// For the exports that answer a text: body forms the result text (a std::string), which is
// handed over through the result store; a failure answers a null pointer.
template <class Body>
const char* AnswerText(Body&& body) noexcept {
    return GuardExport<const char*>(nullptr, [&] { return HandOverResult(body()); });
}

// An argument text as the library reads it; a null pointer reads as an empty text.
inline std::string_view ArgumentText(const char* text) { return text ? std::string_view(text) : std::string_view(); }

}  // namespace verdal
