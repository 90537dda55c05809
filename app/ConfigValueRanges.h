#pragma once

// The ranges in which the numbers and names of the configuration document are usable: a value
// outside them (a zoom that blanks the page, a margin wider than the paper, a window of one
// pixel) is replaced when it is read, and the replacement is noted for the user.

#include <string>
#include <vector>

namespace mv {

/// One stored value that could not be used, and the value used instead.
struct TConfigCorrection {
    std::string field;  // the member's path, e.g. "pdf_config[0].margin"
    std::string read;   // as stored (JSON text)
    std::string used;   // as now held (JSON text)
};
using TConfigCorrections = std::vector<TConfigCorrection>;

/// The usable numbers of one field: [min, max], and 0 when `zeroUsable`; 0 stands for
/// `zeroMeans` when that is not 0.
struct TNumberRange {
    double min;
    double max;
    bool zeroUsable = false;
    double zeroMeans = 0;
};

inline constexpr TNumberRange kZoomRange{0.25, 5, false, 1};
inline constexpr TNumberRange kPastDaysRange{1, 3650, false, 7};
inline constexpr TNumberRange kMarginRange{0, 50, true};  // millimetres; the narrowest paper is 210 mm
inline constexpr TNumberRange kFixedWidthRange{320, 7680, true};
inline constexpr TNumberRange kFixedHeightRange{240, 4320, true};

/// `read` when usable; 0 as the range's `zeroMeans`; otherwise the nearest usable value, noted
/// in `corrections` when it is given.
double UsableNumber(double read, const TNumberRange& range, const std::string& field, TConfigCorrections* corrections);

/// One of the known papers; the empty text is "A4", any other name becomes "A4" and is noted.
std::string UsablePaper(const std::string& read, const std::string& field, TConfigCorrections* corrections);

/// The corrections as one line for the user: "ui_zoom_level 1000000000.0 → 5.0; …".
std::string CorrectionsText(const TConfigCorrections& corrections);

}  // namespace mv
