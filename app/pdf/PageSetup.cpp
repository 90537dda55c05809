/*
 * Turns a template's paper name and millimetre margin into a page in inches, then into a pixel
 * window, and step counts into a percentage.
 */
#include "app/pdf/PageSetup.h"

#include <algorithm>
#include <cmath>

namespace mv::pdf {

std::optional<webview::TPageParams> PaperSize(const std::string& paper) {
    if (paper == "A4") return webview::TPageParams{8.27, 11.69, 0.0};
    if (paper == "A3") return webview::TPageParams{11.69, 16.54, 0.0};
    if (paper == "Letter") return webview::TPageParams{8.5, 11.0, 0.0};
    return std::nullopt;
}

// A4 gives 794 by 1122: 8.27 * 96 = 793.92 and 11.69 * 96 = 1122.24.
int InchesToPixels(double inches) { return static_cast<int>(std::lround(inches * kPixelsPerInch)); }

webview::TPageParams ApplyPaper(const webview::TPageParams& previous, const std::string& paper,
                                double marginMillimetres) {
    webview::TPageParams page = PaperSize(paper).value_or(previous);
    // Replaces the margin even when the size is carried over from `previous`; NaN or infinity
    // becomes 0.
    page.Margin = std::isfinite(marginMillimetres) ? marginMillimetres / kMillimetresPerInch : 0.0;
    return page;
}

PrintWindow WindowOf(const webview::TPageParams& page) {
    return {InchesToPixels(page.PageWidth), InchesToPixels(page.PageHeight),
            static_cast<double>(InchesToPixels(page.Margin))};
}

int ProgressPercent(int stepsDone, int progressSteps) {
    // Guards the division below.
    if (progressSteps <= 0) return 100;
    const long percent = std::lround(100.0 * stepsDone / progressSteps);
    return static_cast<int>(std::clamp(percent, 0L, 100L));
}

}  // namespace mv::pdf
