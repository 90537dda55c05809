// Fuzzes VerdalDLL_BM_Expected_DeltaE through the C header.
#include "FuzzAnswer.h"
#include "VerdalDLL.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    // Owns the solid and paper texts, so it must outlive the call that receives their c_str()
    // pointers. A null answer counts as a failure here.
    const verdal_fuzz::BestMatchArguments args(data);
    verdal_fuzz::RequireJsonAnswer(
        VerdalDLL_BM_Expected_DeltaE(args.solid.c_str(), args.paper.c_str(), "{}", args.densityKind, args.illuminant,
                                     args.observer, args.filterSet, args.L, args.a, args.b, args.paperRelative));
    return 0;
}
