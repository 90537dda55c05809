#pragma once

// Reading JSON that comes from outside the program (server replies, page messages, files).
// Copying, printing, comparing and converting a JSON value recurse once per nesting level, so
// a text nested deeply enough overflows the stack of whoever touches the value next. The depth
// is therefore checked while the text is read, before anything else sees the value.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mv {

/// Deeper than any document the system reads or writes, shallow enough for any thread's stack.
inline constexpr int kMaxJsonDepth = 512;

/// A text nested deeper than the bound; its message says so.
class EJsonTooDeep : public std::runtime_error {
public:
    explicit EJsonTooDeep(int maxDepth)
        : std::runtime_error("JSON text nested deeper than " + std::to_string(maxDepth) + " levels") {}
};

namespace detail {

// Builds the value as the library's own reader does, refusing to open a container beyond the
// bound. (The library's parser callback would do the same, but it makes reading quadratic in
// the length of a long array.)
template <class JsonT>
class BoundedJsonBuilder {
public:
    using string_t = typename JsonT::string_t;

    BoundedJsonBuilder(JsonT& root, int maxDepth, std::size_t* errorPosition = nullptr)
        : root_(root), maxDepth_(maxDepth), errorPosition_(errorPosition) {}

    bool null() { return Add(nullptr), true; }
    bool boolean(bool value) { return Add(value), true; }
    bool number_integer(typename JsonT::number_integer_t value) { return Add(value), true; }
    bool number_unsigned(typename JsonT::number_unsigned_t value) { return Add(value), true; }
    bool number_float(typename JsonT::number_float_t value, const string_t&) { return Add(value), true; }
    bool string(string_t& value) { return Add(std::move(value)), true; }
    bool binary(typename JsonT::binary_t& value) { return Add(JsonT::binary(std::move(value))), true; }
    bool start_object(std::size_t) { return Open(JsonT::value_t::object); }
    bool key(string_t& name) {
        member_ = &(*open_.back())[std::move(name)];
        return true;
    }
    bool end_object() { return open_.pop_back(), true; }
    bool start_array(std::size_t) { return Open(JsonT::value_t::array); }
    bool end_array() { return open_.pop_back(), true; }
    // The reader hands over its own error (a parse error, or out of range for a number too
    // large), which is thrown as the library's parse would throw it.
    template <class Exception>
    bool parse_error(std::size_t position, const std::string&, const Exception& error) {
        if (errorPosition_) *errorPosition_ = position;
        throw error;
    }

private:
    template <class Value>
    JsonT* Add(Value&& value) {
        if (open_.empty()) {
            root_ = JsonT(std::forward<Value>(value));
            return &root_;
        }
        JsonT& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(JsonT(std::forward<Value>(value)));
            return &parent.back();
        }
        *member_ = JsonT(std::forward<Value>(value));
        return member_;
    }

    bool Open(typename JsonT::value_t kind) {
        if (static_cast<int>(open_.size()) >= maxDepth_) throw EJsonTooDeep(maxDepth_);
        open_.push_back(Add(kind));
        return true;
    }

    JsonT& root_;
    int maxDepth_;
    std::size_t* errorPosition_;  // where the reader stopped, when the caller asks
    std::vector<JsonT*> open_;    // the containers being filled, outermost first
    JsonT* member_ = nullptr;     // the member whose key was read last
};

}  // namespace detail

/// The text read as JSON, at most maxDepth objects and arrays deep. Throws the JSON reader's
/// parse error for a text that is not JSON and EJsonTooDeep for one nested deeper.
template <class JsonT = nlohmann::ordered_json>
JsonT ParseBoundedJson(std::string_view text, int maxDepth = kMaxJsonDepth) {
    JsonT value;
    detail::BoundedJsonBuilder<JsonT> builder(value, maxDepth);
    JsonT::sax_parse(text.begin(), text.end(), &builder);
    return value;
}

/// A text that is not JSON, told for a person: "line 3, column 14: <the reader's reason>".
class EJsonText : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

/// The reader's reason without the library's error code and its own position text.
inline std::string JsonReason(const nlohmann::json::exception& error) {
    std::string_view text = error.what();
    if (text.starts_with("[json.exception.")) text.remove_prefix(std::min(text.size(), text.find("] ") + 2));
    if (text.starts_with("parse error")) text.remove_prefix(std::min(text.size(), text.find(": ") + 2));
    return std::string(text);
}

/// "line L, column C" of the byte `position` (counted from 1, as the reader counts it).
inline std::string LineAndColumn(std::string_view text, std::size_t position) {
    const std::string_view before = text.substr(0, std::min(position, text.size()));
    const std::size_t lineStart = before.rfind('\n') == std::string_view::npos ? 0 : before.rfind('\n') + 1;
    const auto lines = std::count(before.begin(), before.end(), '\n');
    return "line " + std::to_string(lines + 1) + ", column " + std::to_string(before.size() - lineStart);
}

}  // namespace detail

/// As ParseBoundedJson, but every failure is an EJsonText that says where reading stopped and
/// why, for a person to mend the text.
template <class JsonT = nlohmann::ordered_json>
JsonT ParseJsonDocument(std::string_view text, int maxDepth = kMaxJsonDepth) {
    JsonT value;
    std::size_t errorPosition = 0;
    detail::BoundedJsonBuilder<JsonT> builder(value, maxDepth, &errorPosition);
    try {
        JsonT::sax_parse(text.begin(), text.end(), &builder);
    } catch (const nlohmann::json::exception& e) {
        throw EJsonText(detail::LineAndColumn(text, errorPosition) + ": " + detail::JsonReason(e));
    } catch (const EJsonTooDeep& e) {
        throw EJsonText(e.what());
    }
    return value;
}

/// As ParseBoundedJson, but a text that is not JSON or is too deep gives a discarded value
/// (is_discarded()) instead of an error.
template <class JsonT = nlohmann::ordered_json>
JsonT TryParseBoundedJson(std::string_view text, int maxDepth = kMaxJsonDepth) {
    try {
        return ParseBoundedJson<JsonT>(text, maxDepth);
    } catch (const EJsonTooDeep&) {
    } catch (const nlohmann::json::exception&) {}
    return JsonT(JsonT::value_t::discarded);
}

}  // namespace mv
