// Fuzzes VerdalDLL_SubstrateCorrectedColAim through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::string aim = data.ConsumeRandomLengthString();
    const std::string substrateAim = data.ConsumeRandomLengthString();
    const std::string measured = data.ConsumeRemainingBytesAsString();
    verdal_fuzz::RequireJsonAnswer(
        VerdalDLL_SubstrateCorrectedColAim(aim.c_str(), substrateAim.c_str(), measured.c_str()));
    return 0;
}
