// The answer text shared by the three tone-value exports.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "tonevalue/ToneValueRequest.h"

namespace verdal {

// What one tint contributes: its listed value and what it adds to its point's sum.
struct TintValue {
    double value = 0.0;
    double addend = 0.0;
};

// Computes a tint's value, or nothing when the tint gets no value.
using TintValueOf = std::function<std::optional<TintValue>(const TonePoint&, const PatchRecord&)>;

// {"<point>":{"average":..,"values":[{"patch": n, "value": v},..]},..} over the points in
// order; a point without values is left out, and no point at all answers "{}".
std::string ToneValueAnswer(const ToneValueRequest& request, const TintValueOf& valueOf);

}  // namespace verdal
