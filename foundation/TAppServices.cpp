/*
 * Starts and stops services on this machine and finds the database folder. ServiceStart and
 * ServiceStop first turn away other machines, then resolve the service name to a unit, change it
 * and read back its state.
 */
#include "foundation/TApp.h"

#include "foundation/detail/CouchInstall.h"
#include "foundation/detail/Systemd.h"

namespace mv {
namespace {

bool IsLocalMachine(std::string_view machine) {
    return machine.empty() || machine == "localhost" || machine == "127.0.0.1" || machine == ".";
}

}  // namespace

std::string TApp::GetCouchDatabasesPath() { return detail::CouchDataFolderFrom(detail::CouchInstallCandidates()); }

std::string TApp::GetProgramFilesPath() { return {}; }

void TApp::StartCouchDB() { ServiceStart("", "Apache CouchDB"); }

bool TApp::ServiceStart(std::string_view sMachine, std::string_view sService) {
    if (!IsLocalMachine(sMachine)) return false;
    auto unit = detail::ResolveServiceUnit(sService);
    if (!unit) return false;
    detail::ChangeUnit("start", *unit);
    // The state decides, not the result of the start command, so a service that was already
    // running counts as started.
    return detail::UnitActiveState(*unit) == "active";
}

bool TApp::ServiceStop(std::string_view sMachine, std::string_view sService) {
    if (!IsLocalMachine(sMachine)) return false;
    auto unit = detail::ResolveServiceUnit(sService);
    if (!unit || !detail::ChangeUnit("stop", *unit)) return false;
    const std::string state = detail::UnitActiveState(*unit);
    // A failed unit is not running either, so it counts as stopped.
    return state == "inactive" || state == "failed";
}

}  // namespace mv
