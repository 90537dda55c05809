/*
 * Checks the bounds PlaceOnMonitor gives a window from a list of monitors, an index and a fixed
 * size, where 0 means the work area's own extent.
 */
#include "app/webview/MonitorPlacement.h"

#include <gtest/gtest.h>

namespace mv::webview {
namespace {

TEST(PlaceOnMonitor, CoversTheChosenMonitorsWorkArea) {
    // Monitor 1 sits right of monitor 0; both have a panel of 40 pixels at the bottom.
    const std::vector<MonitorArea> monitors = {
        {0, 0, 1920, 1080, 0, 0, 1920, 1040},
        {1920, 0, 2560, 1440, 1920, 0, 2560, 1400},
    };
    struct Case {
        int index, fixedWidth, fixedHeight;
        WindowBounds expected;
    };
    // Width and height are fixed independently: {1, 1280, 0} keeps monitor 1's origin at 1920,
    // takes width 1280 and the work area's height 1400.
    const Case cases[] = {
        {0, 0, 0, {0, 0, 1920, 1040}},     {1, 0, 0, {1920, 0, 2560, 1400}},
        {5, 0, 0, {0, 0, 1920, 1040}},  // no such monitor: monitor 0
        {-1, 0, 0, {0, 0, 1920, 1040}},    {1, 1280, 0, {1920, 0, 1280, 1400}},
        {0, 1280, 800, {0, 0, 1280, 800}}, {1, 0, 900, {1920, 0, 2560, 900}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceOnMonitor(monitors, c.index, c.fixedWidth, c.fixedHeight), c.expected)
            << c.index << " " << c.fixedWidth << "x" << c.fixedHeight;
    }
}

// The fixed size is ignored too: the result equals default bounds.
TEST(PlaceOnMonitor, WithoutMonitorsGivesNothingToApply) {
    EXPECT_EQ(PlaceOnMonitor({}, 0, 1280, 800), WindowBounds{});
}

}  // namespace
}  // namespace mv::webview
