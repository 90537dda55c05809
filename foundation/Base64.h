#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mv {

std::string Base64Encode(std::string_view bytes);
/// Nothing when the text is not Base64.
std::optional<std::string> Base64Decode(std::string_view text);

}  // namespace mv
