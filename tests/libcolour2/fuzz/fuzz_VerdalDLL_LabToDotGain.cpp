// Fuzzes VerdalDLL_LabToDotGain through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    // The export reads the request only up to its first zero byte, since it gets a C string.
    const std::string request = data.ConsumeRemainingBytesAsString();
    verdal_fuzz::RequireJsonAnswerOrNull(VerdalDLL_LabToDotGain(request.c_str()));
    return 0;
}
