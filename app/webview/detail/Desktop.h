#pragma once

#include <cstdlib>

namespace mv::webview::detail {

/// True when a display server is there to show windows (X11 or Wayland).
inline bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

}  // namespace mv::webview::detail
