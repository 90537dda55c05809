#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace mv {

/// A data resource that is not embedded in the binary.
class EResNotFound : public std::runtime_error {
public:
    explicit EResNotFound(std::string_view name) : std::runtime_error("Resource " + std::string(name) + " not found") {}
};

/// The bytes of the embedded data resource `name` (its file name without the last extension,
/// any letter case); nothing when there is none.
std::optional<std::string_view> FindResource(std::string_view name);

}  // namespace mv
