// The shapes every text-answering export shares: the start text and the error object.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace verdal {

// What an export answers when it forms no other result.
inline constexpr std::string_view kStartText = "{}";

// {"type":"error","reason":"<reason>"}, without blanks.
std::string ErrorObject(std::string_view reason);

// The reason code of an error object, or nothing when text is no error object.
std::optional<std::string_view> ReasonOfErrorObject(std::string_view text);

}  // namespace verdal
