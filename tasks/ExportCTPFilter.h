#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace mv {

/// The tolerance filter of the CTP export. Without automatic-mode settings every row passes.
/// With them, a colour-difference row passes when its value is at most "deltaE", a density row
/// when it lies within its target ± "density" (bounds included); a measurement whose colour
/// difference failed for an ink is also left out of that ink's density in the same job.
/// Tone values always pass.
class TExportCTPFilter {
public:
    /// `autoModeConfig`: the automatic-mode settings, an empty object for none.
    explicit TExportCTPFilter(nlohmann::ordered_json autoModeConfig);

    /// `kind` is "deltaE", "density" or "tvi".
    bool IsMeasurementAccepted(const std::string& inkName, std::int32_t measurementNumber, double value, double target,
                               const std::string& kind) const;
    /// Records that the colour-difference test rejected `measurementNumber` for `inkName`.
    void ExcludeMeasurement(const std::string& inkName, std::int32_t measurementNumber);
    /// Forgets the rejected measurements (at the start of every job).
    void ResetExclusions();

    const nlohmann::ordered_json& AutoModeConfig() const { return FAutoModeConfig; }
    const nlohmann::ordered_json& ExcludedMeasurements() const { return FExcludedMeasurements; }

private:
    bool IsExcluded(const std::string& inkName, std::int32_t measurementNumber) const;

    nlohmann::ordered_json FAutoModeConfig;
    nlohmann::ordered_json FExcludedMeasurements = nlohmann::ordered_json::object();
};

}  // namespace mv
