/*
 * Converts a job record to and from JSON through one table of names and member pointers, so that
 * both directions cover the same fields. ToJson writes the two flags and then the table in its
 * order; FromJson starts from a default record and takes over what the JSON holds.
 */
#include "tasks/JobData.h"

#include <array>

namespace mv {
namespace {

// A JSON field is carried only if it has an entry in the table. The array's size must equal the
// number of entries, since a slot left over would have a null name.
struct JsonField {
    const char* name;
    CouchJson TJobData::*member;
};

// The JSON members after "isMove" and "isReload", in record order.
constexpr std::array<JsonField, 19> kJsonFields{{
    {"index", &TJobData::index},
    {"press", &TJobData::press},
    {"status", &TJobData::status},
    {"sheet", &TJobData::sheet},
    {"report", &TJobData::report},
    {"scoring", &TJobData::scoring},
    {"measurementsList", &TJobData::measurementsList},
    {"measurementsScores", &TJobData::measurementsScores},
    {"recentMeasurement", &TJobData::recentMeasurement},
    {"inktargets", &TJobData::inktargets},
    {"density", &TJobData::density},
    {"deltaE", &TJobData::deltaE},
    {"inksDeltaE", &TJobData::inksDeltaE},
    {"overprints", &TJobData::overprints},
    {"dotgain", &TJobData::dotgain},
    {"midtone", &TJobData::midtone},
    {"colorimetric", &TJobData::colorimetric},
    {"sheetData", &TJobData::sheetData},
    {"tags", &TJobData::tags},
}};

// Only a JSON true counts; the number 1 or a text reads as false.
bool FlagOf(const CouchJson& json, const char* name) {
    const auto found = json.find(name);
    return found != json.end() && found->is_boolean() && found->get<bool>();
}

}  // namespace

CouchJson TJobData::ToJson() const {
    CouchJson json{{"isMove", isMove}, {"isReload", isReload}};
    for (const auto& field : kJsonFields) {
        json[field.name] = this->*field.member;
    }
    return json;
}

TJobData TJobData::FromJson(const CouchJson& json) {
    TJobData data;
    if (!json.is_object()) {
        return data;
    }
    data.isMove = FlagOf(json, "isMove");
    data.isReload = FlagOf(json, "isReload");
    for (const auto& field : kJsonFields) {
        // A null keeps the field's default, so an empty array or object does not turn into null.
        if (auto found = json.find(field.name); found != json.end() && !found->is_null()) {
            data.*field.member = *found;
        }
    }
    return data;
}

}  // namespace mv
