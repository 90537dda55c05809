#pragma once

// Registry of the data resources embedded by mv_embed_resources (cmake/MvResources.cmake).
// Header-only on purpose: the generated sources include it without linking anything, and
// the one registry per binary comes from the inline function's static.

#include "foundation/detail/AsciiCase.h"

#include <cstddef>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace mv::detail {

struct EmbeddedResource {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;
};

class ResourceRegistry {
public:
    void Add(std::span<const EmbeddedResource> resources) {
        std::lock_guard lock(mutex_);
        resources_.insert(resources_.end(), resources.begin(), resources.end());
    }

    /// The first resource registered under `name`, compared without regard to ASCII case.
    const EmbeddedResource* Find(std::string_view name) const {
        std::lock_guard lock(mutex_);
        for (const auto& resource : resources_)
            if (EqualsIgnoringAsciiCase(resource.name, name)) return &resource;
        return nullptr;
    }

private:
    mutable std::mutex mutex_;
    std::vector<EmbeddedResource> resources_;
};

inline ResourceRegistry& Resources() {
    static ResourceRegistry registry;
    return registry;
}

/// A static object of this type in a generated source registers its resources at start.
struct ResourceRegistration {
    explicit ResourceRegistration(std::span<const EmbeddedResource> resources) { Resources().Add(resources); }
};

}  // namespace mv::detail
