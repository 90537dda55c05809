// Fuzzes VerdalDLL_SpectrumToXYZ through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const int32_t illuminant = verdal_fuzz::SmallInteger(data);
    const int32_t observer = verdal_fuzz::SmallInteger(data);
    const std::string spectrum = data.ConsumeRemainingBytesAsString();
    // One spectrum gives a short answer, so null is a failure, even for an illuminant or observer
    // outside the allowed values, such as -2.
    verdal_fuzz::RequireJsonAnswer(VerdalDLL_SpectrumToXYZ(spectrum.c_str(), illuminant, observer));
    return 0;
}
