/*
 * Decides which measurements enter the averages of an export. The settings are fixed at
 * construction, while the exclusions are filled and cleared by the caller; IsMeasurementAccepted
 * only reads them. The colour differences of an ink must therefore be judged before its densities.
 */
#include "tasks/ExportCTPFilter.h"

#include "tasks/ExportCTPMembers.h"

#include <algorithm>

namespace mv {

TExportCTPFilter::TExportCTPFilter(nlohmann::ordered_json autoModeConfig)
    : FAutoModeConfig(std::move(autoModeConfig)) {}

bool TExportCTPFilter::IsMeasurementAccepted(const std::string& inkName, std::int32_t measurementNumber, double value,
                                             double target, const std::string& kind) const {
    if (kind == "tvi") return true;
    // Without settings the exclusions are not consulted either.
    if (FAutoModeConfig.empty()) return true;
    const bool excluded = IsExcluded(inkName, measurementNumber);
    if (kind == "deltaE") return value <= NumberMember(FAutoModeConfig, "deltaE") && !excluded;
    if (kind == "density") {
        const double tolerance = NumberMember(FAutoModeConfig, "density");
        // A target of 1.5 with a tolerance of 0.25 admits 1.25 to 1.75.
        return target - tolerance <= value && value <= target + tolerance && !excluded;
    }
    return false;
}

void TExportCTPFilter::ExcludeMeasurement(const std::string& inkName, std::int32_t measurementNumber) {
    auto& numbers = FExcludedMeasurements[inkName];
    // operator[] creates a null member for an ink not met before, which must become an array
    // before numbers are added.
    if (!numbers.is_array()) numbers = nlohmann::ordered_json::array();
    numbers.push_back(measurementNumber);
}

void TExportCTPFilter::ResetExclusions() { FExcludedMeasurements = nlohmann::ordered_json::object(); }

bool TExportCTPFilter::IsExcluded(const std::string& inkName, std::int32_t measurementNumber) const {
    const auto numbers = FExcludedMeasurements.find(inkName);
    if (numbers == FExcludedMeasurements.end()) return false;
    return std::any_of(numbers->begin(), numbers->end(),
                       [&](const nlohmann::ordered_json& n) { return n == measurementNumber; });
}

}  // namespace mv
