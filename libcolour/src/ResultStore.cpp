#include "ResultStore.h"

#include <string>

namespace verdal {

namespace {

// The last result handed out on this thread; freed when the thread ends.
thread_local std::string resultStore;

}  // namespace

const char* HandOverResult(std::string_view text) noexcept {
    if (text.size() > kMaxResultLength) return nullptr;
    try {
        resultStore.assign(text);
    } catch (...) {
        return nullptr;
    }
    return resultStore.c_str();
}

}  // namespace verdal
