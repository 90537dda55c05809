// Shared checks of the fuzz targets of the spectral, aim, best-match and tone-value exports:
// every answer is a text below 100,000 characters that is valid JSON (a number without a
// finite value is written as null), or a null pointer where an answer may grow that long.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

namespace verdal_fuzz {

inline void Require(bool condition) {
    if (!condition) std::abort();
}

inline void RequireJsonAnswer(const char* answer) {
    Require(answer != nullptr);
    Require(std::strlen(answer) < 100'000);
    Require(nlohmann::json::accept(answer));
}

// Lists and tone-value answers grow with their input and may be answered as a null pointer.
inline void RequireJsonAnswerOrNull(const char* answer) {
    if (answer) RequireJsonAnswer(answer);
}

// An integer argument near its allowed values, so that both the checks and the computations
// are reached.
inline int32_t SmallInteger(FuzzedDataProvider& data) { return data.ConsumeIntegralInRange<int32_t>(-2, 12); }

// The eleven arguments of the best-match exports; the Lab text is not used by them.
struct BestMatchArguments {
    int32_t densityKind, illuminant, observer, filterSet, paperRelative;
    double L, a, b;
    std::string solid, paper;

    explicit BestMatchArguments(FuzzedDataProvider& data)
        : densityKind(SmallInteger(data)),
          illuminant(SmallInteger(data)),
          observer(SmallInteger(data)),
          filterSet(SmallInteger(data)),
          paperRelative(SmallInteger(data)),
          L(data.ConsumeFloatingPoint<double>()),
          a(data.ConsumeFloatingPoint<double>()),
          b(data.ConsumeFloatingPoint<double>()),
          solid(data.ConsumeRandomLengthString()),
          paper(data.ConsumeRemainingBytesAsString()) {}
};

// The bar of the key exports: key count and width, patch count and width.
struct KeyBar {
    int32_t keys;
    double keyWidth;
    int32_t patches;
    double patchWidth;

    explicit KeyBar(FuzzedDataProvider& data)
        : keys(data.ConsumeIntegral<int32_t>()),
          keyWidth(data.ConsumeFloatingPoint<double>()),
          patches(data.ConsumeIntegralInRange<int32_t>(-2, 1024)),
          patchWidth(data.ConsumeFloatingPoint<double>()) {}
};

}  // namespace verdal_fuzz
