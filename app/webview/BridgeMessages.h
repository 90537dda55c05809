#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/webview/detail/JsonText.h"

namespace mv::webview {

using Json = nlohmann::ordered_json;
using detail::JsonText;

/// A page's call: {"_function": name, "_args": [text]}.
struct PageCall {
    std::string function;
    std::vector<std::string> args;
};

/// Reads a page message; nothing when it is not an object naming a function. An argument
/// that is not a JSON string is handed on as its JSON text.
std::optional<PageCall> ParsePageCall(const std::string& messageText);

Json CommitMessage(const std::string& name);
Json CommitMessage(const std::string& name, Json value);
Json EventMessage(const std::string& name, const std::string& value);
Json EventMessage(const std::string& name, long long value);
Json ConsoleMessage(const std::string& line);

/// "2024-03-05T14:07:09.042Z: text" in local wall-clock time (the "Z" is kept although the
/// time is not UTC: the pages read it so).
std::string ConsoleLine(const std::string& text, std::chrono::system_clock::time_point when);

}  // namespace mv::webview
