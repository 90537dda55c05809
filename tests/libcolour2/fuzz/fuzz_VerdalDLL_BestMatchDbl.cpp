// Fuzzes VerdalDLL_BestMatchDbl through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  // Each value is drawn in its own statement because C++ leaves the evaluation order of call
  // arguments open, and an input must decode the same way in every build.
  const int32_t densityKind = verdal_fuzz::SmallInteger(data);
  const int32_t illuminant = verdal_fuzz::SmallInteger(data);
  const int32_t observer = verdal_fuzz::SmallInteger(data);
  const int32_t filterSet = verdal_fuzz::SmallInteger(data);
  const int32_t paperRelative = verdal_fuzz::SmallInteger(data);
  const double L = data.ConsumeFloatingPoint<double>();
  const double a = data.ConsumeFloatingPoint<double>();
  const double b = data.ConsumeFloatingPoint<double>();
  const std::string solid = data.ConsumeRandomLengthString();
  const std::string paper = data.ConsumeRemainingBytesAsString();
  const double density = VerdalDLL_BestMatchDbl(solid.c_str(), paper.c_str(), "{}", densityKind, illuminant,
                                                observer, filterSet, L, a, b, paperRelative);
  // NaN is the one value that differs from itself, so the first test rejects it. Negative
  // densities down to -10 are accepted.
  verdal_fuzz::Require(density == density && density >= -10);
  return 0;
}
