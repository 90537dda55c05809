/*
 * Looks a name up in the registry of embedded resources and returns a view of the bytes without
 * copying them.
 */
#include "foundation/Resources.h"

#include "foundation/detail/ResourceRegistry.h"

namespace mv {

std::optional<std::string_view> FindResource(std::string_view name) {
    const auto* resource = detail::Resources().Find(name);
    if (!resource) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(resource->data), resource->size);
}

}  // namespace mv
