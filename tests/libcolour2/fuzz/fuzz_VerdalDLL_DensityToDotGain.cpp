// Fuzzes VerdalDLL_DensityToDotGain through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    // The whole input is the request, so a plain JSON file can serve as a seed.
    const std::string request = data.ConsumeRemainingBytesAsString();
    verdal_fuzz::RequireJsonAnswerOrNull(VerdalDLL_DensityToDotGain(request.c_str()));
    return 0;
}
