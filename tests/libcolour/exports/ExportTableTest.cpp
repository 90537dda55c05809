/*
 * Looks up names in the dynamic symbol table of the loaded shared library, as a program that binds
 * to it at run time would. One test takes a handle to the library, expects an address for each of
 * thirty public names and none for four internal spellings, then gives the handle back. A renamed
 * export fails here with its name in the message.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "VerdalDLL.h"

namespace {

// The library as a loader sees it: its thirty functions by name, nothing of its internals.
TEST(ExportTable, ExportsExactlyTheThirtyFunctionsByName) {
    // RTLD_NOLOAD loads nothing: it gives a handle only if the library is already in the process,
    // so the test examines the copy this program runs with. Another file name or version would
    // give null.
    void* library = dlopen("libVerdalDLL.so.1.0.0.15", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << dlerror();
    const char* names[] = {"VerdalDLL_DeltaE76",
                           "VerdalDLL_DeltaE94",
                           "VerdalDLL_DeltaE2000",
                           "VerdalDLL_DeltaE_CMC",
                           "VerdalDLL_MultipleDeltaE76",
                           "VerdalDLL_MultipleDeltaE94",
                           "VerdalDLL_MultipleDeltaE2000",
                           "VerdalDLL_MultipleDeltaE_CMC",
                           "VerdalDLL_XYZToLab",
                           "VerdalDLL_XYZToRGB",
                           "VerdalDLL_LabToLCh",
                           "VerdalDLL_LabToLChDeg",
                           "VerdalDLL_LabToXYZ",
                           "VerdalDLL_SpectrumTo_SpectralDensity",
                           "VerdalDLL_SpectrumTo_CMYKDensity",
                           "VerdalDLL_MultipleSpectrumTo_MultipleSpectralDensity",
                           "VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity",
                           "VerdalDLL_SpectrumToXYZ",
                           "VerdalDLL_SpectrumToXYZParam",
                           "VerdalDLL_calculatePaperwhiteRelatedRemissions",
                           "VerdalDLL_SubstrateCorrectedColAim",
                           "VerdalDLL_BM_Expected_DeltaE",
                           "VerdalDLL_BestMatch",
                           "VerdalDLL_BestMatchDbl",
                           "VerdalDLL_DensityToDotGain",
                           "VerdalDLL_LabToDotGain",
                           "VerdalDLL_LabToDotGainSCTV",
                           "AddKeyToPatch",
                           "AddKeyToPatchShifted",
                           "VerdalDLL_StringToString"};
    // Keeps the table in step with the count in the test's name: adding or dropping a row stops
    // the build.
    static_assert(std::size(names) == 30);
    for (const char* name : names) EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Internal functions stay hidden, in C++ and in C spelling alike.
    for (const char* hidden : {"_ZN6verdal12DeltaE76CoreERKNS_3LabES2_",
                               "_ZN6verdal14HandOverResultESt17basic_string_viewIcSt11char_traitsIcEE", "DeltaE76Core",
                               "LLVMFuzzerTestOneInput"})
        EXPECT_EQ(dlsym(library, hidden), nullptr) << hidden;
    // dlopen raised the reference count although it loaded nothing; this gives that one reference
    // back.
    dlclose(library);
}

}  // namespace
