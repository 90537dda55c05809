#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace mv::tasks {

/// What a message carries besides its id.
enum class MessageValueKind { None, Json, Text };

/// One message on a task's channel: a 16-bit id and a value (JSON text, plain text or none).
/// Values cross threads as text only, never as shared objects.
class TaskMessage {
public:
    TaskMessage() = default;

    static TaskMessage Empty(std::uint16_t id);
    /// The value serialised as compact JSON text.
    static TaskMessage Json(std::uint16_t id, const nlohmann::ordered_json& value);
    static TaskMessage Text(std::uint16_t id, std::string text);

    std::uint16_t Id() const { return id_; }
    MessageValueKind Kind() const { return kind_; }
    /// The value as text: the JSON text, the plain text, or "" for none.
    const std::string& AsText() const { return value_; }
    /// The value parsed as JSON; throws nlohmann::json::parse_error when it is not JSON.
    nlohmann::ordered_json AsJson() const;

private:
    TaskMessage(std::uint16_t id, MessageValueKind kind, std::string value)
        : id_(id), kind_(kind), value_(std::move(value)) {}

    std::uint16_t id_ = 0;
    MessageValueKind kind_ = MessageValueKind::None;
    std::string value_;
};

}  // namespace mv::tasks
