// Helpers of the export tests: read a result pointer as a text.
#pragma once

#include <string>

// The result text, or "<null>" for a null pointer.
inline std::string ResultText(const char* result) { return result ? std::string(result) : "<null>"; }
