/*
 * Looks members up with find, so that a value which is no object, or an object without the member,
 * gives a default instead of an exception.
 */
#include "tasks/ExportCTPMembers.h"

namespace mv {

double NumberMember(const nlohmann::ordered_json& object, const std::string& name) {
    if (!object.is_object()) return 0.0;
    const auto found = object.find(name);
    return found != object.end() && found->is_number() ? found->get<double>() : 0.0;
}

std::string TextMember(const nlohmann::ordered_json& object, const std::string& name) {
    if (!object.is_object()) return {};
    const auto found = object.find(name);
    // An explicit null reads as empty text; dump would give the word null.
    if (found == object.end() || found->is_null()) return {};
    return found->is_string() ? found->get<std::string>() : found->dump();
}

}  // namespace mv
