/*
 * Puts computed numbers into JSON answers, testing for a finite value before formatting because
 * AppendFixed would print inf or nan, which JSON does not allow.
 */
#include "ValueText.h"

#include <cmath>

#include "NumberFormat.h"

namespace verdal {

void AppendValue(std::string& out, double value, int decimals) {
    if (std::isfinite(value)) AppendFixed(out, value, decimals);
    else out.append(kNoFiniteValue);
}

std::string ValueText2(double value) {
    std::string text;
    AppendValue(text, value, 2);
    return text;
}

// names is a literal of three letters plus its terminating zero, hence the length 4; "Lab" gives
// the keys L, a and b.
std::string TripleValueObject(std::string_view tag, const char (&names)[4], double v0, double v1, double v2) {
    std::string text = "{\"type\":\"";
    text.append(tag).push_back('"');
    const double values[3] = {v0, v1, v2};
    for (int i = 0; i < 3; ++i) {
        text.append(",\"").push_back(names[i]);
        text.append("\":");
        AppendValue(text, values[i], 2);
    }
    text.push_back('}');
    return text;
}

}  // namespace verdal
