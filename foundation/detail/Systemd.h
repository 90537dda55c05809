#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace mv::detail {

/// The program run as systemctl ("systemctl", found on PATH); tests point it at a fake.
void SetSystemctlProgram(std::string program);

/// The service unit whose description is `service` among the loaded units, else among the
/// installed unit files, else `service` itself when it is a plain unit name; nothing otherwise
/// or without systemd.
std::optional<std::string> ResolveServiceUnit(std::string_view service);

/// The unit's active state ("active", "inactive", "failed", ...); empty without systemd.
std::string UnitActiveState(const std::string& unit);

/// Asks systemd to "start" or "stop" the unit and waits for the job; false when refused.
bool ChangeUnit(const char* verb, const std::string& unit);

}  // namespace mv::detail
