/*
 * Turns stored numbers and paper names into usable ones and records out-of-range or unknown
 * values, as JSON text, in an optional list. With a null list the same rules apply silently, so
 * writing can share them with reading. CorrectionsText joins the records into one line.
 */
#include "app/ConfigValueRanges.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>

namespace mv {
namespace {

constexpr const char* kDefaultPaper = "A4";
constexpr std::array<const char*, 3> kKnownPapers{"A4", "A3", "Letter"};

// Whole numbers as whole numbers: a day count of -5 is told as -5, not as -5.0.
nlohmann::json Shown(double number) {
    // Below 1e15 the cast to a 64-bit integer is exact; infinity and larger values stay doubles.
    if (std::fabs(number) < 1e15 && number == std::trunc(number)) return static_cast<std::int64_t>(number);
    return number;
}

void Note(TConfigCorrections* corrections, const std::string& field, const nlohmann::json& read,
          const nlohmann::json& used) {
    if (corrections) corrections->push_back({field, read.dump(), used.dump()});
}

double Nearest(double read, const TNumberRange& range) {
    const double inRange = std::fmin(std::fmax(read, range.min), range.max);
    // For a fixed width (0 or 320 to 7680), 100 is nearer to 0 than to 320 and becomes 0, while
    // 200 becomes 320.
    if (range.zeroUsable && std::fabs(read) < std::fabs(read - inRange)) return 0;
    return inRange;
}

}  // namespace

double UsableNumber(double read, const TNumberRange& range, const std::string& field, TConfigCorrections* corrections) {
    // Zero is settled before the range test: a zoom of 0 lies outside 0.25 to 5 but means 1, with
    // no correction noted.
    if (read == 0 && range.zeroMeans != 0) return range.zeroMeans;
    if (read == 0 && range.zeroUsable) return 0;
    if (read >= range.min && read <= range.max) return read;
    const double used = Nearest(read, range);
    Note(corrections, field, Shown(read), Shown(used));
    return used;
}

std::string UsablePaper(const std::string& read, const std::string& field, TConfigCorrections* corrections) {
    if (read.empty()) return kDefaultPaper;
    for (const char* known : kKnownPapers)
        if (read == known) return read;
    Note(corrections, field, read, kDefaultPaper);
    return kDefaultPaper;
}

std::string CorrectionsText(const TConfigCorrections& corrections) {
    std::string text;
    for (const auto& correction : corrections) {
        if (!text.empty()) text += "; ";
        text += correction.field + " " + correction.read + " \u2192 " + correction.used;
    }
    return text;
}

}  // namespace mv
