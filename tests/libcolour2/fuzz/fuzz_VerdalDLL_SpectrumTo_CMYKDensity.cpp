// Fuzzes VerdalDLL_SpectrumTo_CMYKDensity through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const int32_t filterSet = verdal_fuzz::SmallInteger(data);
    const int32_t channel = verdal_fuzz::SmallInteger(data);
    const std::string spectrum = data.ConsumeRemainingBytesAsString();
    verdal_fuzz::RequireJsonAnswer(VerdalDLL_SpectrumTo_CMYKDensity(spectrum.c_str(), filterSet, channel));
    return 0;
}
