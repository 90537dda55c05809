#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <variant>

namespace mv::tasks {

/// A named start parameter is missing or holds a value of another kind.
class TaskParameterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The named start parameters of a task: texts, integers or Booleans.
/// Set by the owner before the task runs, read by the worker afterwards (never both at once).
class TaskParameters {
public:
    using Value = std::variant<std::string, std::int64_t, bool>;

    void Set(const std::string& name, std::string value) { values_[name] = std::move(value); }
    void Set(const std::string& name, const char* value) { values_[name] = std::string(value); }
    void Set(const std::string& name, std::int64_t value) { values_[name] = value; }
    void Set(const std::string& name, int value) { values_[name] = std::int64_t{value}; }
    void Set(const std::string& name, bool value) { values_[name] = value; }

    bool Has(const std::string& name) const { return values_.contains(name); }

    /// The value of `name`; throws TaskParameterError when missing or not of that kind.
    const std::string& Text(const std::string& name) const;
    std::int64_t Integer(const std::string& name) const;
    bool Boolean(const std::string& name) const;

private:
    template <typename T>
    const T& Get(const std::string& name, const char* kindName) const;

    std::map<std::string, Value> values_;
};

}  // namespace mv::tasks
