// Helpers of the export tests: read a result pointer as a text, check one-text exports.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

// The result text, or "<null>" for a null pointer.
inline std::string ResultText(const char* result) { return result ? std::string(result) : "<null>"; }

// An export that takes one JSON text.
using TextExport = const char* (*)(const char*);

struct TextCase {
    const char* name;
    TextExport call;
    const char* text;
    const char* expected;
};

// Each case's export answers its expected text.
inline void ExpectTextAnswers(std::initializer_list<TextCase> cases) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ": " + c.text);
        EXPECT_EQ(ResultText(c.call(c.text)), c.expected);
    }
}
