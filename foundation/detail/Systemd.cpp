#include "foundation/detail/Systemd.h"

#include "foundation/detail/CommandRunner.h"

#include <mutex>
#include <sstream>

namespace mv::detail {
namespace {

struct SystemctlProgram {
    std::mutex mutex;
    std::string program = "systemctl";
};

SystemctlProgram& Program() {
    static SystemctlProgram value;
    return value;
}

std::optional<CommandResult> Systemctl(std::vector<std::string> args) {
    {
        std::lock_guard lock(Program().mutex);
        args.insert(args.begin(), Program().program);
    }
    return RunCommand(args);
}

bool IsPlainUnitName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '-') return false;
    for (char c : name) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::string_view(":_.@-\\").find(c) != std::string_view::npos;
        if (!allowed) return false;
    }
    return true;
}

std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\r')) text.pop_back();
    auto first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string{} : text.substr(first);
}

/// Finds the unit of a description in "UNIT LOAD ACTIVE SUB DESCRIPTION" lines.
std::optional<std::string> UnitWithDescription(const std::string& listing, std::string_view description) {
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string unit, load, active, sub, rest;
        if (!(fields >> unit >> load >> active >> sub)) continue;
        std::getline(fields, rest);
        if (Trim(rest) == description) return unit;
    }
    return std::nullopt;
}

}  // namespace

void SetSystemctlProgram(std::string program) {
    std::lock_guard lock(Program().mutex);
    Program().program = std::move(program);
}

std::optional<std::string> ResolveServiceUnit(std::string_view service) {
    auto listing =
        Systemctl({"list-units", "--type=service", "--all", "--no-legend", "--plain", "--full", "--no-pager"});
    if (!listing || listing->exitCode != 0) return std::nullopt;
    if (auto unit = UnitWithDescription(listing->output, service)) return unit;
    if (IsPlainUnitName(service)) return std::string(service);
    return std::nullopt;
}

std::string UnitActiveState(const std::string& unit) {
    auto result = Systemctl({"is-active", "--", unit});
    return result ? Trim(result->output) : std::string{};
}

bool ChangeUnit(const char* verb, const std::string& unit) {
    auto result = Systemctl({verb, "--no-ask-password", "--", unit});
    return result && result->exitCode == 0;
}

}  // namespace mv::detail
