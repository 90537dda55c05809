// Fuzzes AddKeyToPatch through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const verdal_fuzz::KeyBar bar(data);
    const int32_t reverse = data.ConsumeIntegral<int32_t>();
    // The key count may be any 32-bit value, so a null pointer passes here; any other answer must
    // be valid JSON.
    verdal_fuzz::RequireJsonAnswerOrNull(AddKeyToPatch(bar.keys, bar.keyWidth, bar.patches, bar.patchWidth, reverse));
    return 0;
}
