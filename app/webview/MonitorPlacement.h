#pragma once

#include <vector>

namespace mv::webview {

/// One monitor: its whole area and its work area (without panels and task bars).
struct MonitorArea {
    int left = 0, top = 0, width = 0, height = 0;
    int workLeft = 0, workTop = 0, workWidth = 0, workHeight = 0;
};

struct WindowBounds {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const WindowBounds&) const = default;
};

/// Where a window covering monitor `monitorIndex` goes: the monitor's top-left corner and
/// its work area's size; an index outside the list means monitor 0; a non-zero fixed width
/// or height replaces that size. Nothing sensible without monitors: a zero rectangle.
WindowBounds PlaceOnMonitor(const std::vector<MonitorArea>& monitors, int monitorIndex, int fixedWidth,
                            int fixedHeight);

}  // namespace mv::webview
