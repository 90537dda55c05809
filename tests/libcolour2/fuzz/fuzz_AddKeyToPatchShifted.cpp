// Fuzzes AddKeyToPatchShifted through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  FuzzedDataProvider data(bytes, size);
  const int32_t keys = data.ConsumeIntegral<int32_t>();
  const double keyWidth = data.ConsumeFloatingPoint<double>();
  const int32_t patches = data.ConsumeIntegralInRange<int32_t>(-2, 4096);
  const double patchWidth = data.ConsumeFloatingPoint<double>();
  const int32_t firstKey = data.ConsumeIntegral<int32_t>();
  const double shift = data.ConsumeFloatingPoint<double>();
  verdal_fuzz::RequireJsonAnswerOrNull(
      AddKeyToPatchShifted(keys, keyWidth, patches, patchWidth, firstKey, shift));
  return 0;
}
