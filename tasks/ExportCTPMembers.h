#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace mv {

// Reading members as the CTP export does: a missing member reads as 0 or as the empty text.

/// Member `name` of an object as a number; 0 when missing or not a number.
double NumberMember(const nlohmann::ordered_json& object, const std::string& name);
/// Member `name` of an object as text; "" when missing, the JSON text of a value that is no text.
std::string TextMember(const nlohmann::ordered_json& object, const std::string& name);

}  // namespace mv
