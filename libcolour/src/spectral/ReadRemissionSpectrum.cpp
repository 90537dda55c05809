/*
 * Parses a text and stores the numbers of its "values" array in a fixed spectrum of 31 positions.
 * ReadRemissionSpectrum looks up the array and passes it to ReadValues, which fills the same
 * SpectrumReading that goes back to the caller, with the caller's reason code in it when the array
 * is refused.
 */
#include "spectral/ReadRemissionSpectrum.h"

#include "JsonReader.h"
#include "NodeNumber.h"

namespace verdal {
namespace {

void ReadValues(const JsonNode& values, std::string_view arrayReason, SpectrumReading& reading) {
    if (values.count == 0) {
        reading.error = arrayReason;
        return;
    }
    std::size_t position = 0;
    for (const JsonNode* element = values.firstChild; element != nullptr; element = element->nextSibling, ++position) {
        if (element->kind == JsonKind::Null) continue;  // keeps 0 and still counts
        if (position >= kRemissionSamples) {
            reading.error = arrayReason;
            return;
        }
        const double value = NumberOfNode(*element);
        // Tested before clamping, so a list holding only -0.2 sets the flag although the position
        // stores 0.
        if (value != 0.0) reading.anyNonZero = true;
        reading.spectrum[position] = ClampRemission(value);
    }
    // Nulls count here too: 29 numbers and one null make 30 elements and pass.
    if (static_cast<std::size_t>(values.count) < kLeastSpectrumElements) reading.error = arrayReason;
}

}  // namespace

double ClampRemission(double value) {
    if (value > 1.0) return 1.0;
    if (value < 0.0) return 0.0;
    return value;
}

SpectrumReading ReadRemissionSpectrum(std::string_view text, std::string_view arrayReason) {
    SpectrumReading reading;
    JsonTree tree = JsonReader::Parse(text);
    const JsonNode& values = JsonReader::Member(tree.Root(), "values");
    if (values.kind == JsonKind::Array) {
        reading.valuesIsArray = true;
        ReadValues(values, arrayReason, reading);
    }
    // Comes after the last use of values, which refers into the tree.
    JsonReader::Release(tree);
    return reading;
}

}  // namespace verdal
