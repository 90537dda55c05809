/*
 * Finds which top-level members differ between two JSON objects and carries just those onto a
 * third, so changes can be replayed on a document read later. A nested list or object counts as
 * one setting and is compared and copied whole.
 */
#include "app/ConfigChanges.h"

namespace mv {
namespace {

bool IsIdentity(const std::string& member) { return member == "_id" || member == "_rev"; }

}  // namespace

std::set<std::string> ChangedSettings(const ConfigJson& shown, const ConfigJson& changed) {
    std::set<std::string> settings;
    const auto note = [&](const ConfigJson& from, const ConfigJson& other) {
        for (const auto& [member, value] : from.items()) {
            const auto there = other.find(member);
            if (!IsIdentity(member) && (there == other.end() || *there != value)) settings.insert(member);
        }
    };
    if (shown.is_object() && changed.is_object()) {
        // Two passes are needed: the first finds new and altered members, the second those that
        // only `shown` has.
        note(changed, shown);
        note(shown, changed);
    }
    return settings;
}

ConfigJson WithSettings(ConfigJson base, const ConfigJson& changed, const std::set<std::string>& settings) {
    if (!base.is_object()) base = ConfigJson::object();
    for (const std::string& member : settings) {
        const auto value = changed.find(member);
        if (value != changed.end()) base[member] = *value;
        else base.erase(member);
    }
    return base;
}

}  // namespace mv
