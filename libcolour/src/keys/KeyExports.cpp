// Exports: the ink key of every patch of a colour bar, as a JSON array of key numbers.
#include <string>

#include "ExportGuard.h"
#include "ResultStore.h"
#include "VerdalDLL.h"
#include "keys/KeyAssignment.h"

namespace verdal {
namespace {

// The answer of n patches holds at least 2n + 1 characters ("[", n numbers, n - 1 commas,
// "]"), so from this count on it can only be answered as the null pointer of an oversize
// result; such bars are not laid out at all.
constexpr int kPatchesBeyondAnyResult = static_cast<int>((kMaxResultLength + 1) / 2);

std::string KeyListText(const KeyAssignment& keys) {
    std::string text = "[";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i) text.push_back(',');
        text.append(std::to_string(keys[i]));
    }
    text.push_back(']');
    return text;
}

}  // namespace
}  // namespace verdal

const char* AddKeyToPatch(int32_t keys, double keyWidth, int32_t patches, double patchWidth, int32_t reverse) noexcept {
    if (patches >= verdal::kPatchesBeyondAnyResult) return nullptr;
    return verdal::AnswerText(
        [&] { return verdal::KeyListText(verdal::CentredBarKeys(keys, keyWidth, patches, patchWidth, reverse != 0)); });
}

const char* AddKeyToPatchShifted(int32_t keys, double keyWidth, int32_t patches, double patchWidth, int32_t firstKey,
                                 double shift) noexcept {
    if (patches >= verdal::kPatchesBeyondAnyResult) return nullptr;
    return verdal::AnswerText([&] {
        return verdal::KeyListText(verdal::ShiftedBarKeys(keys, keyWidth, patches, patchWidth, firstKey, shift));
    });
}
