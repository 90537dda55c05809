/*
 * Looks up start parameters by name and reports a missing name or a wrong kind as
 * TaskParameterError.
 */
#include "tasks/TaskParameters.h"

namespace mv::tasks {

template <typename T>
const T& TaskParameters::Get(const std::string& name, const char* kindName) const {
    auto found = values_.find(name);
    if (found == values_.end()) {
        throw TaskParameterError("Task parameter \"" + name + "\" is missing");
    }
    // The kind must match exactly, without conversion: a parameter set as the integer 1 throws
    // when read as a Boolean.
    if (const T* value = std::get_if<T>(&found->second)) {
        return *value;
    }
    throw TaskParameterError("Task parameter \"" + name + "\" is not " + kindName);
}

const std::string& TaskParameters::Text(const std::string& name) const { return Get<std::string>(name, "a text"); }

std::int64_t TaskParameters::Integer(const std::string& name) const { return Get<std::int64_t>(name, "an integer"); }

bool TaskParameters::Boolean(const std::string& name) const { return Get<bool>(name, "a Boolean"); }

}  // namespace mv::tasks
