/*
 * Builds messages whose value is turned into text at once, so the receiver parses its own JSON and
 * shares no object with the sender.
 */
#include "tasks/TaskMessage.h"

namespace mv::tasks {

TaskMessage TaskMessage::Empty(std::uint16_t id) { return TaskMessage(id, MessageValueKind::None, {}); }

TaskMessage TaskMessage::Json(std::uint16_t id, const nlohmann::ordered_json& value) {
    return TaskMessage(id, MessageValueKind::Json, value.dump());
}

TaskMessage TaskMessage::Text(std::uint16_t id, std::string text) {
    return TaskMessage(id, MessageValueKind::Text, std::move(text));
}

nlohmann::ordered_json TaskMessage::AsJson() const { return nlohmann::ordered_json::parse(value_); }

}  // namespace mv::tasks
