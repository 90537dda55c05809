#pragma once

namespace mv::webview {

/// The page set-up of one PDF print, in inches; the margin applies to all four sides.
struct TPageParams {
    double PageWidth = 8.27;
    double PageHeight = 11.69;
    double Margin = 0.0;
};

}  // namespace mv::webview
