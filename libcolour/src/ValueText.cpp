#include "ValueText.h"

#include <cmath>

#include "NumberFormat.h"

namespace verdal {

void AppendValue(std::string& out, double value, int decimals) {
  if (std::isfinite(value))
    AppendFixed(out, value, decimals);
  else
    out.append(kNoFiniteValue);
}

std::string ValueText2(double value) {
  std::string text;
  AppendValue(text, value, 2);
  return text;
}

}  // namespace verdal
