// Fuzzes every text export of the colour-difference, list, conversion and joining functions
// through the C header. The input holds up to two texts, each ended by a NUL byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "VerdalDLL.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// A result is a text below 100,000 characters.
void RequireResult(const char* result) {
    Require(result != nullptr);
    Require(std::strlen(result) < 100'000);
}

// Lists and joins may reach 100,000 characters, which answers a null pointer.
void RequireResultOrNull(const char* result) {
    if (result) Require(std::strlen(result) < 100'000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string first = input.substr(0, split);
    std::string second = split == std::string::npos ? std::string() : input.substr(split + 1);
    second = second.substr(0, second.find('\0'));
    const char* t1 = first.c_str();
    const char* t2 = second.c_str();
    const double l = static_cast<double>(static_cast<int8_t>(size)), c = static_cast<double>(size % 7);

    RequireResult(VerdalDLL_DeltaE76(t1, t2));
    RequireResult(VerdalDLL_DeltaE94(t1, t2));
    RequireResult(VerdalDLL_DeltaE2000(t1, t2));
    RequireResult(VerdalDLL_DeltaE_CMC(t1, t2, l, c));
    RequireResult(VerdalDLL_XYZToLab(t1));
    RequireResult(VerdalDLL_XYZToRGB(t1));
    RequireResult(VerdalDLL_LabToLCh(t1));
    RequireResult(VerdalDLL_LabToLChDeg(t1));
    RequireResult(VerdalDLL_LabToXYZ(t1));
    RequireResultOrNull(VerdalDLL_MultipleDeltaE76(t1));
    RequireResultOrNull(VerdalDLL_MultipleDeltaE94(t1));
    RequireResultOrNull(VerdalDLL_MultipleDeltaE2000(t1));
    RequireResultOrNull(VerdalDLL_MultipleDeltaE_CMC(t1));

    const char* joined = VerdalDLL_StringToString(t1, t2);
    if (joined && (!first.empty() || !second.empty())) Require(joined == first + second);
    Require(first == input.substr(0, split));
    return 0;
}
