#include "foundation/detail/Systemd.h"

#include "foundation/detail/CommandRunner.h"

#include <mutex>
#include <sstream>
#include <vector>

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

/// The first field of every line: the unit names of a listing without legend.
std::vector<std::string> FirstFields(const std::string& listing) {
    std::vector<std::string> names;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name;
        if (fields >> name) names.push_back(std::move(name));
    }
    return names;
}

/// Service units of the installed unit files; a unit that is neither running nor enabled is not
/// loaded, so the list of loaded units does not name it. Templates are left out: they start
/// nothing by themselves.
std::vector<std::string> InstalledServiceUnits() {
    auto listing = Systemctl({"list-unit-files", "--type=service", "--no-legend", "--full", "--no-pager"});
    if (!listing || listing->exitCode != 0) return {};
    auto names = FirstFields(listing->output);
    std::erase_if(names, [](const std::string& name) { return name.ends_with("@.service") || !IsPlainUnitName(name); });
    return names;
}

/// Finds the unit of a description in the "Id=" and "Description=" blocks of `systemctl show`;
/// blocks are separated by an empty line and their members come in systemd's own order.
std::optional<std::string> UnitWithDescriptionIn(const std::string& shown, std::string_view description) {
    std::istringstream lines(shown + "\n");
    std::string line, id;
    bool described = false;
    while (std::getline(lines, line)) {
        if (line.empty()) {
            if (described && IsPlainUnitName(id)) return id;
            id.clear();
            described = false;
        } else if (line.starts_with("Id=")) {
            id = line.substr(3);
        } else if (line.starts_with("Description=")) {
            described = std::string_view(line).substr(12) == description;
        }
    }
    return std::nullopt;
}

std::optional<std::string> InstalledUnitWithDescription(std::string_view description) {
    auto units = InstalledServiceUnits();
    if (units.empty()) return std::nullopt;
    std::vector<std::string> args = {"show", "--property=Id,Description", "--no-pager", "--"};
    args.insert(args.end(), units.begin(), units.end());
    auto shown = Systemctl(std::move(args));
    return shown ? UnitWithDescriptionIn(shown->output, description) : std::nullopt;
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
    if (auto unit = InstalledUnitWithDescription(service)) return unit;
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
