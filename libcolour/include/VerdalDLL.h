/* VerdalDLL: colour computations on JSON texts (colour differences, conversions, spectra,
 * densities, tone values, best-match searches, colour aims, key-to-patch placing).
 *
 * Texts are NUL-terminated 8-bit JSON texts that the library only reads. A result text
 * belongs to the library: it is held per calling thread and stays valid until the same
 * thread calls the library again. A result of 100,000 characters or more is answered as a
 * null pointer. A failed check answers {"type":"error","reason":"<code>"}. No function
 * ever lets an exception out.
 *
 * A computed value without a finite number (the density of a zero remission, a quotient by a
 * zero paper value, a colour difference of a film over a zero paper value, a tone value of a
 * degenerate Yule-Nielsen factor) is written as the JSON literal null wherever its number
 * would stand, in every export: a bare answer is null, an object member reads "X":null, and
 * an entry of a list answer is the string "null". VerdalDLL_BestMatchDbl answers 0.0 for a
 * density that is not a number (as for a failed check) and +infinity for a film without
 * remission in the filter's band. */
#ifndef VERDALDLL_H
#define VERDALDLL_H

#include <stdint.h>

#if defined(_WIN32)
#define VERDAL_API __declspec(dllexport)
#else
#define VERDAL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define VERDAL_NOEXCEPT noexcept
extern "C" {
#else
#define VERDAL_NOEXCEPT
#endif

/* Colour differences of two Lab texts {"L":..,"a":..,"b":..}; answer "%.2f". */
VERDAL_API const char* VerdalDLL_DeltaE76(const char* lab1, const char* lab2) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_DeltaE94(const char* lab1, const char* lab2) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_DeltaE2000(const char* lab1, const char* lab2) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_DeltaE_CMC(const char* lab1, const char* lab2, double l, double c) VERDAL_NOEXCEPT;

/* Colour differences of a list [{"labMeasured":{..},"labTarget":{..}},..]; answer a list. */
VERDAL_API const char* VerdalDLL_MultipleDeltaE76(const char* pairs) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_MultipleDeltaE94(const char* pairs) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_MultipleDeltaE2000(const char* pairs) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_MultipleDeltaE_CMC(const char* pairs) VERDAL_NOEXCEPT;

/* Conversions of one XYZ or Lab text. */
VERDAL_API const char* VerdalDLL_XYZToLab(const char* xyz) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_XYZToRGB(const char* xyz) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_LabToLCh(const char* lab) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_LabToLChDeg(const char* lab) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_LabToXYZ(const char* lab) VERDAL_NOEXCEPT;

/* Densities and tristimulus values of remission spectra {"values":[31 reals]}. */
VERDAL_API const char* VerdalDLL_SpectrumTo_SpectralDensity(const char* spectrum) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_SpectrumTo_CMYKDensity(const char* spectrum, int32_t filterSet,
                                                        int32_t channel) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_MultipleSpectrumTo_MultipleSpectralDensity(const char* spectra) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_MultipleSpectrumTo_MultipleCMYKDensity(const char* spectra, int32_t filterSet,
                                                                        int32_t channel) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_SpectrumToXYZ(const char* spectrum, int32_t illuminant,
                                               int32_t observer) VERDAL_NOEXCEPT;
VERDAL_API void VerdalDLL_SpectrumToXYZParam(const char* spectrum, int32_t illuminant, int32_t observer, double* x,
                                             double* y, double* z) VERDAL_NOEXCEPT;

/* Remissions of a sample relative to its paper. */
VERDAL_API const char* VerdalDLL_calculatePaperwhiteRelatedRemissions(const char* sample, const char* paper,
                                                                      int32_t mode) VERDAL_NOEXCEPT;

/* Colour aim corrected for the measured substrate. */
VERDAL_API const char* VerdalDLL_SubstrateCorrectedColAim(const char* aimLab, const char* substrateAimLab,
                                                          const char* measuredSubstrateLab) VERDAL_NOEXCEPT;

/* Best-match ink film search. */
VERDAL_API const char* VerdalDLL_BM_Expected_DeltaE(const char* solid, const char* paper, const char* lab,
                                                    int32_t densityKind, int32_t illuminant, int32_t observer,
                                                    int32_t filterSet, double L, double a, double b,
                                                    int32_t paperRelative) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_BestMatch(const char* solid, const char* paper, const char* lab, int32_t densityKind,
                                           int32_t illuminant, int32_t observer, int32_t filterSet, double L, double a,
                                           double b, int32_t paperRelative) VERDAL_NOEXCEPT;
VERDAL_API double VerdalDLL_BestMatchDbl(const char* solid, const char* paper, const char* lab, int32_t densityKind,
                                         int32_t illuminant, int32_t observer, int32_t filterSet, double L, double a,
                                         double b, int32_t paperRelative) VERDAL_NOEXCEPT;

/* Tone value (dot gain) per colour-bar patch. */
VERDAL_API const char* VerdalDLL_DensityToDotGain(const char* request) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_LabToDotGain(const char* request) VERDAL_NOEXCEPT;
VERDAL_API const char* VerdalDLL_LabToDotGainSCTV(const char* request) VERDAL_NOEXCEPT;

/* Colour-bar patches on the ink keys of a press. */
VERDAL_API const char* AddKeyToPatch(int32_t keys, double keyWidth, int32_t patches, double patchWidth,
                                     int32_t reverse) VERDAL_NOEXCEPT;
VERDAL_API const char* AddKeyToPatchShifted(int32_t keys, double keyWidth, int32_t patches, double patchWidth,
                                            int32_t firstKey, double shift) VERDAL_NOEXCEPT;

/* The first text followed directly by the second; "{}" when both are empty. */
VERDAL_API const char* VerdalDLL_StringToString(const char* first, const char* second) VERDAL_NOEXCEPT;

#ifdef __cplusplus
}
#endif

#endif /* VERDALDLL_H */
