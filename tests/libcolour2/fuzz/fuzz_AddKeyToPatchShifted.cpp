// Fuzzes AddKeyToPatchShifted through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const verdal_fuzz::KeyBar bar(data);
    // Drawn after the bar and before the shift; another order would give saved inputs a different
    // meaning. The shift is finite, never NaN or infinite.
    const int32_t firstKey = data.ConsumeIntegral<int32_t>();
    const double shift = data.ConsumeFloatingPoint<double>();
    verdal_fuzz::RequireJsonAnswerOrNull(
        AddKeyToPatchShifted(bar.keys, bar.keyWidth, bar.patches, bar.patchWidth, firstKey, shift));
    return 0;
}
