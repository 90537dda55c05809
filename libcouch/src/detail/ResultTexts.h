#pragma once

// Handing answers over the library boundary.

#include <string>
#include <string_view>

namespace mv::mvcouch::detail {

/// Stores `utf8` as a new malloc'ed NUL-terminated UTF-16 text in the caller's variable (NULL
/// for the empty text), after releasing with free() the text the variable held. A null
/// variable address stores nothing. Throws std::bad_alloc before touching the variable.
void StoreResultText(char16_t** variable, std::string_view utf8);

/// Keeps the 8-bit answer of the spot look-up for the calling thread, replacing the previous
/// one, and answers a pointer to it that stays valid until the next call on this thread.
const char* HoldSpotAnswer(std::string ansi);

}  // namespace mv::mvcouch::detail
