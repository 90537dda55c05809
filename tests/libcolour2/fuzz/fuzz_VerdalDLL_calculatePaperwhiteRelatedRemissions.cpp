// Fuzzes VerdalDLL_calculatePaperwhiteRelatedRemissions through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const int32_t mode = verdal_fuzz::SmallInteger(data);
    const std::string sample = data.ConsumeRandomLengthString();
    const std::string paper = data.ConsumeRemainingBytesAsString();
    verdal_fuzz::RequireJsonAnswer(VerdalDLL_calculatePaperwhiteRelatedRemissions(sample.c_str(), paper.c_str(), mode));
    return 0;
}
