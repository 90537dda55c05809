/*
 * Computes a window's rectangle from the monitor list, an index and optional fixed sizes.
 */
#include "app/webview/MonitorPlacement.h"

namespace mv::webview {

WindowBounds PlaceOnMonitor(const std::vector<MonitorArea>& monitors, int monitorIndex, int fixedWidth,
                            int fixedHeight) {
    if (monitors.empty()) return {};
    const bool known = monitorIndex >= 0 && static_cast<std::size_t>(monitorIndex) < monitors.size();
    // With two monitors, index 5 and fixed width 800 give monitor 0's corner, 800 wide and its
    // work area's height.
    const MonitorArea& monitor = monitors[known ? static_cast<std::size_t>(monitorIndex) : 0];
    WindowBounds bounds{monitor.left, monitor.top, monitor.workWidth, monitor.workHeight};
    if (fixedWidth != 0) bounds.width = fixedWidth;
    if (fixedHeight != 0) bounds.height = fixedHeight;
    return bounds;
}

}  // namespace mv::webview
