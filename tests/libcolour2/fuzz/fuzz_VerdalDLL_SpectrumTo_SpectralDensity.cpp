// Fuzzes VerdalDLL_SpectrumTo_SpectralDensity through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::string spectrum = data.ConsumeRemainingBytesAsString();
    verdal_fuzz::RequireJsonAnswer(VerdalDLL_SpectrumTo_SpectralDensity(spectrum.c_str()));
    return 0;
}
