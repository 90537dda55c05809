// Reason codes of the error object {"type":"error","reason":"<code>"}. PARAMn names the
// position of the failing argument, counted from 1 over all arguments of the export.
#pragma once

#include <string>
#include <string_view>

namespace verdal {

// The codes of one Lab argument's range check, component by component.
struct LabReasons {
    std::string_view l, a, b;
};
inline constexpr LabReasons kLabParam1{"OUT_OF_RANGE_L_PARAM1", "OUT_OF_RANGE_a_PARAM1", "OUT_OF_RANGE_b_PARAM1"};
inline constexpr LabReasons kLabParam2{"OUT_OF_RANGE_L_PARAM2", "OUT_OF_RANGE_a_PARAM2", "OUT_OF_RANGE_b_PARAM2"};
inline constexpr LabReasons kLabParam3{"OUT_OF_RANGE_L_PARAM3", "OUT_OF_RANGE_a_PARAM3", "OUT_OF_RANGE_b_PARAM3"};

// The codes of the XYZ argument's range check.
struct XYZReasons {
    std::string_view x, y, z;
};
inline constexpr XYZReasons kXYZParam1{"OUT_OF_RANGE_X_PARAM1", "OUT_OF_RANGE_Y_PARAM1", "OUT_OF_RANGE_Z_PARAM1"};

// An integer argument that is not one of its allowed values.
inline constexpr std::string_view kOutOfRangeParam3 = "OUT_OF_RANGE_PARAM3";
inline constexpr std::string_view kOutOfRangeParam4 = "OUT_OF_RANGE_PARAM4";
inline constexpr std::string_view kOutOfRangeParam5 = "OUT_OF_RANGE_PARAM5";
inline constexpr std::string_view kOutOfRangeParam6 = "OUT_OF_RANGE_PARAM6";
inline constexpr std::string_view kOutOfRangeParam7 = "OUT_OF_RANGE_PARAM7";
inline constexpr std::string_view kOutOfRangeParam11 = "OUT_OF_RANGE_PARAM11";

inline constexpr std::string_view kJsonMissingParam = "JSON_MISSING_PARAM";
inline constexpr std::string_view kJsonZeroValuesParam1 = "JSON_ZEROVALUES_PARAM1";
inline constexpr std::string_view kJsonOutOfRangeArrayParam1 = "JSON_OUT_OF_RANGE_ARRAY_PARAM1";
inline constexpr std::string_view kJsonOutOfRangeArrayParam2 = "JSON_OUT_OF_RANGE_ARRAY_PARAM2";
inline constexpr std::string_view kJsonMissingObjectParam1 = "JSON_MISSING_OBJECT_PARAM1";
inline constexpr std::string_view kJsonMissingObjectParam2 = "JSON_MISSING_OBJECT_PARAM2";
inline constexpr std::string_view kJsonMissingValuesParam1 = "JSON_MISSING_VALUES_PARAM1";
inline constexpr std::string_view kJsonMissingValuesParam2 = "JSON_MISSING_VALUES_PARAM2";
inline constexpr std::string_view kJsonMissingArrayParam1 = "JSON_MISSING_ARRAY_PARAM1";
inline constexpr std::string_view kJsonMissingArrayParam2 = "JSON_MISSING_ARRAY_PARAM2";

}  // namespace verdal
