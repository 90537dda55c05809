// Test helpers for the text answers of VerdalDLL.
#pragma once

#include <string>
#include <vector>

namespace verdal_test {

// The answer as a string; a null pointer reads as "<null>".
inline std::string Text(const char* answer) { return answer ? std::string(answer) : "<null>"; }

inline std::string ErrorText(const std::string& reason) { return R"({"type":"error","reason":")" + reason + R"("})"; }

// {"values":[v0,v1,...]} written with the given values.
inline std::string SpectrumText(const std::vector<double>& values) {
    std::string text = R"({"values":[)";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i) text += ',';
        text += std::to_string(values[i]);
    }
    return text + "]}";
}

inline std::vector<double> Flat(double value, size_t count = 31) { return std::vector<double>(count, value); }

}  // namespace verdal_test
