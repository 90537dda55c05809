/*
 * Turns a file record into a JSON object; nlohmann::json finds to_json by argument type, and
 * ordered_json keeps the fields in the order written.
 */
#include "foundation/SearchRecDB.h"

#include "foundation/TStr.h"

namespace mv {

void to_json(nlohmann::ordered_json& json, const TSearchRecDB& record) {
    json = nlohmann::ordered_json{{"Name", record.Name},
                                  {"ModifiedTime", TStr::GetISODate(record.ModifiedTime, true)},
                                  {"Size", record.Size},
                                  {"SizeFormatted", record.SizeFormatted}};
}

}  // namespace mv
