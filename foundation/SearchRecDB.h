#pragma once

#include "foundation/DateTime.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace mv {

/// One file of a JSON file list.
struct TSearchRecDB {
    std::string Name;           // file name without folder
    TDate ModifiedTime = 0;     // last-write time, local
    std::int64_t Size = 0;      // bytes
    std::string SizeFormatted;  // TApp::BytesToDisplay(Size)
};

/// {"Name", "ModifiedTime", "Size", "SizeFormatted"}; the date-time as yyyy-mm-ddThh:nn:ss.zzz.
void to_json(nlohmann::ordered_json& json, const TSearchRecDB& record);

}  // namespace mv
