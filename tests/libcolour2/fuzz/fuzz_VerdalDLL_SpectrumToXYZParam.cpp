// Fuzzes VerdalDLL_SpectrumToXYZParam through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const int32_t illuminant = verdal_fuzz::SmallInteger(data);
    const int32_t observer = verdal_fuzz::SmallInteger(data);
    const std::string spectrum = data.ConsumeRemainingBytesAsString();
    double x = -1, y = -1, z = -1;
    VerdalDLL_SpectrumToXYZParam(spectrum.c_str(), illuminant, observer, &x, &y, &z);
    // Remissions lie in [0, 1], so the values are finite and not negative.
    verdal_fuzz::Require(x >= 0 && y >= 0 && z >= 0 && x < 1e3 && y < 1e3 && z < 1e3);
    return 0;
}
