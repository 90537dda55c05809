// The one rule by which a remission spectrum is read from an argument text.
#pragma once

#include <optional>
#include <string_view>

#include "spectral/RemissionSpectrum.h"

namespace verdal {

struct SpectrumReading {
    RemissionSpectrum spectrum{};           // values clamped to [0, 1]; positions not given hold 0
    bool valuesIsArray = false;             // "values" was there and an array
    bool anyNonZero = false;                // a value read was not 0 (before clamping)
    std::optional<std::string_view> error;  // the array's reason code when it was refused
};

// Reads "values" of text: an empty array, a non-null element at position 31 or later, or
// fewer than 30 elements give arrayReason. A missing "values", one that is no array and a
// text that does not parse are no error: the spectrum stays all 0.
SpectrumReading ReadRemissionSpectrum(std::string_view text, std::string_view arrayReason);

// Stores value at a spectrum position: above 1 as 1, below 0 as 0.
double ClampRemission(double value);

}  // namespace verdal
