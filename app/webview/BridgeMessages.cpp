/*
 * Translates between the JSON text of the page bridge and C++ values. Incoming text becomes a
 * PageCall or nothing; outgoing commits, events and log lines become small objects told apart by
 * their key.
 */
#include "app/webview/BridgeMessages.h"

#include "foundation/BoundedJson.h"

#include <ctime>
#include <cstdio>

namespace mv::webview {

std::optional<PageCall> ParsePageCall(const std::string& messageText) {
    Json message = TryParseBoundedJson<Json>(messageText);
    if (!message.is_object()) return std::nullopt;
    auto function = message.find("_function");
    if (function == message.end() || !function->is_string()) return std::nullopt;
    PageCall call{function->get<std::string>(), {}};
    // Missing or non-array arguments still make a valid call, with an empty list.
    if (auto args = message.find("_args"); args != message.end() && args->is_array()) {
        // Strings lose their quotes, while other values are passed as JSON: "a" arrives as a, and
        // the number 5 as the text 5.
        for (const auto& arg : *args) call.args.push_back(arg.is_string() ? arg.get<std::string>() : JsonText(arg));
    }
    return call;
}

Json CommitMessage(const std::string& name) { return {{"_commit", name}}; }

Json CommitMessage(const std::string& name, Json value) { return {{"_commit", name}, {"_value", std::move(value)}}; }

Json EventMessage(const std::string& name, const std::string& value) { return {{"_event", name}, {"_value", value}}; }

// Keeps the value a JSON number; the text overload would send it quoted.
Json EventMessage(const std::string& name, long long value) { return {{"_event", name}, {"_value", value}}; }

Json ConsoleMessage(const std::string& line) { return {{"_log", line}}; }

std::string ConsoleLine(const std::string& text, std::chrono::system_clock::time_point when) {
    const auto since = when.time_since_epoch();
    const std::time_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    // The remainder is the part within the second: 1042 ms gives 42, printed as "042".
    const int millis = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char stamp[40];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, millis);
    return std::string(stamp) + ": " + text;
}

}  // namespace mv::webview
