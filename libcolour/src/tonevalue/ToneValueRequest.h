// The input document of the tone-value exports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ColourTriples.h"

namespace verdal {

// One measured patch of the colour bar.
struct PatchRecord {
    int32_t patch = 0;
    double density = 0.0;
    Lab lab;
};
// In the order of their array; never sorted.
using PatchList = std::vector<PatchRecord>;

// The tints measured at one nominal tint value.
struct TonePoint {
    int32_t nominal = 0;
    std::string key;  // decimal text of nominal, the member that lists the tints
    PatchList tints;
};

struct ToneValueRequest {
    std::vector<TonePoint> points;  // in the order of "points", null elements left out
    PatchList solids;
    PatchList papers;
    double paperDensity = 0.0;
    double yuleNielsenFactor = 1.0;
    std::string filter;  // the ink's name as given; empty when missing or no text
};

// Reads the document; a text that does not parse reads as a document without members.
ToneValueRequest ReadToneValueRequest(std::string_view text);

}  // namespace verdal
