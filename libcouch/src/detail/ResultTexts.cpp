/*
 * Hands texts to callers in two ways: as malloc'ed UTF-16 copies that the caller owns, or as a
 * pointer into a string kept per thread.
 */
#include "detail/ResultTexts.h"

#include "detail/Utf16Text.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace mv::mvcouch::detail {

void StoreResultText(char16_t** variable, std::string_view utf8) {
    if (!variable) return;
    char16_t* copy = nullptr;
    if (!utf8.empty()) {
        std::u16string text = Utf8ToUtf16(utf8);
        copy = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
        if (!copy) throw std::bad_alloc();
        // The extra unit copied is the terminating NUL that c_str() supplies.
        std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(char16_t));
    }
    std::free(*variable);
    *variable = copy;
}

const char* HoldSpotAnswer(std::string ansi) {
    thread_local std::string held;
    held = std::move(ansi);
    return held.c_str();
}

}  // namespace mv::mvcouch::detail
