// The answer of a spectral list export: one string entry per non-null element.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace verdal {

// Each element is re-written as a spectrum text (its non-null values with four decimals, so
// values after a null move forward) and answered by single; an error object becomes its
// reason code alone. A root that is an object counts as a list of that one spectrum; any
// other root, or a text that does not parse, answers "{}".
std::string SpectrumListAnswer(std::string_view listText, const std::function<std::string(std::string_view)>& single);

}  // namespace verdal
