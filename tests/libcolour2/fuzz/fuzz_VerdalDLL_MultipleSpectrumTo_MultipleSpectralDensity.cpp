// Fuzzes VerdalDLL_MultipleSpectrumTo_MultipleSpectralDensity through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    // Takes all bytes as the list, whose answer grows with it, so null is allowed below.
    const std::string spectra = data.ConsumeRemainingBytesAsString();
    verdal_fuzz::RequireJsonAnswerOrNull(VerdalDLL_MultipleSpectrumTo_MultipleSpectralDensity(spectra.c_str()));
    return 0;
}
