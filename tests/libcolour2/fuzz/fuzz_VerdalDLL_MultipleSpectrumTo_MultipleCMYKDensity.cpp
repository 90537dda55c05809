// Fuzzes VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    // Integers are taken from the end of the input: the last byte gives filterSet, as -2 + byte %
    // 15, and the one before it channel. The rest is the text.
    const int32_t filterSet = verdal_fuzz::SmallInteger(data);
    const int32_t channel = verdal_fuzz::SmallInteger(data);
    const std::string spectra = data.ConsumeRemainingBytesAsString();
    verdal_fuzz::RequireJsonAnswerOrNull(
        VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity(spectra.c_str(), filterSet, channel));
    return 0;
}
