// Hands a result text over to the caller through the calling thread's result store.
#pragma once

#include <string_view>

namespace verdal {

// Longest result text handed out; a longer one is answered as a null pointer.
inline constexpr size_t kMaxResultLength = 99'999;

// Copies text into this thread's store and answers the store's text, valid until this
// thread's next call of the library. Answers null, leaving the store as it was, when text has
// more than kMaxResultLength characters (or when memory for it cannot be had).
const char* HandOverResult(std::string_view text) noexcept;

}  // namespace verdal
