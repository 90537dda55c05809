#pragma once

// The page set-up of a report from its template: paper size, margin and the printing
// window in pixels at 96 per inch.

#include "app/webview/PageParams.h"

#include <optional>
#include <string>

namespace mv::pdf {

inline constexpr double kPixelsPerInch = 96.0;
inline constexpr double kMillimetresPerInch = 25.4;

/// The page size in inches of a known paper ("A4", "A3", "Letter", compared exactly).
std::optional<webview::TPageParams> PaperSize(const std::string& paper);

/// Inches as whole pixels at 96 per inch, rounded to the nearest.
int InchesToPixels(double inches);

/// The printing window and margin of a page set-up, in pixels.
struct PrintWindow {
    int width = 0;
    int height = 0;
    double margin = 0;  // a whole number
};

/// The page set-up of a template: the size of `paper` when known, else `previous`'s size;
/// the margin is `marginMillimetres` / 25.4 inches.
webview::TPageParams ApplyPaper(const webview::TPageParams& previous, const std::string& paper,
                                double marginMillimetres);
PrintWindow WindowOf(const webview::TPageParams& page);

/// Progress of a report: steps done / (pages + 1) in whole percent, never above 100.
int ProgressPercent(int stepsDone, int progressSteps);

}  // namespace mv::pdf
