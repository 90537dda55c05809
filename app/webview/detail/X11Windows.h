#pragma once

#include <cstdint>

#include <sys/types.h>

namespace mv::webview::detail {

/// The largest shown top-level window of process `pid` on the X display ($DISPLAY), as the
/// window manager lists client windows (or the root's children without one); 0 when there is
/// none or no X display.
std::uint64_t TopLevelWindowOf(pid_t pid);

/// Makes `child` a window that belongs to `parent` (WM_TRANSIENT_FOR): window managers keep it
/// above its parent. Does nothing without an X display.
void MakeTransientFor(std::uint64_t child, std::uint64_t parent);

}  // namespace mv::webview::detail
