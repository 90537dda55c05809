#include "tasks/SearchForIPsAnswers.h"

#include "foundation/BoundedJson.h"

namespace mv {
namespace {

using Json = nlohmann::ordered_json;

constexpr long kOk = 200;
constexpr long kUnauthorized = 401;
constexpr long kNotFound = 404;

/// The body as a JSON object; an empty object when it is not one.
Json ObjectOf(const std::string& body) {
    try {
        Json value = ParseBoundedJson<Json>(body);
        return value.is_object() ? value : Json::object();
    } catch (const std::exception&) {
        return Json::object();
    }
}

/// A member read as text: a text as it is, nothing as "", any other value as its JSON text.
std::string AsText(const Json& value) {
    if (value.is_string()) return value.get<std::string>();
    return value.is_null() ? std::string() : value.dump();
}

}  // namespace

TProbeFinding ReadJobIndexProbe(const TProbeReply& reply) {
    if (reply.status == kUnauthorized) return TProbeFinding::AccountNeeded;
    if (reply.status != kOk) return TProbeFinding::None;
    const Json info = ObjectOf(reply.body);
    return info.value("db_name", Json()) == kProbedJobsDatabase ? TProbeFinding::Workstation : TProbeFinding::None;
}

Json AccountNeededFinding(const std::string& address) { return Json{{"ip", address}, {"accountNeeded", true}}; }

Json WorkstationFinding(const std::string& address, const TProbeReply& commonConfig) {
    switch (commonConfig.status) {
    case kOk: {
        const Json common = ParseBoundedJson<Json>(commonConfig.body);
        if (!common.is_object()) throw ESearchProbeError("the common configuration is no JSON object");
        return Json{{"ip", address}, {"press", AsText(common.value("press", Json()))}};
    }
    case kNotFound:
        return Json{{"ip", address}};
    case kUnauthorized:
        return AccountNeededFinding(address);
    default:
        throw ESearchProbeError("HTTP status " + std::to_string(commonConfig.status));
    }
}

}  // namespace mv
