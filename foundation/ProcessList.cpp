/*
 * Keeps a snapshot of running processes, each with its executable's folder, account and host name.
 * ReadSystem empties the list and passes each id and name to Add, which builds a TProcess that
 * queries its own details at once. Lookups scan the list from the front. The list owns the
 * processes, so a pointer or reference it hands out ends with the next Clear or ReadSystem.
 */
#include "foundation/ProcessList.h"

#include "foundation/detail/AsciiCase.h"
#include "foundation/detail/ProcFs.h"

#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace mv {
namespace {

std::string AccountName(unsigned uid) {
    passwd entry{};
    passwd* found = nullptr;
    std::string buffer(16384, '\0');
    // An unknown id is not an error to getpwuid_r: it returns 0 and leaves found null, hence both
    // tests.
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    // pw_name points into buffer, so the name must be copied out before the function returns.
    return entry.pw_name;
}

std::string HostName() {
    char name[256] = {};
    // The last byte is held back and stays zero, because a name cut to fit may come without its
    // end mark.
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}

}  // namespace

TProcess::TProcess(std::uint32_t AID, std::string AName) : FID(AID), FName(std::move(AName)) { Query(); }

// Old values are cleared first, so a process that has ended since does not keep stale details. The
// name is not read again.
void TProcess::Query() {
    FPath.clear();
    std::string executable = detail::ExecutablePath(FID);
    if (auto slash = executable.find_last_of('/'); slash != std::string::npos) FPath = executable.substr(0, slash);
    FUser.clear();
    FDomain.clear();
    if (auto uid = detail::ProcessUserId(FID)) {
        FUser = AccountName(*uid);
        if (!FUser.empty()) FDomain = HostName();
    }
}

std::string TProcess::Fullname() const { return FPath.empty() ? FName : FPath + "/" + FName; }

void TProcesses::ReadSystem() {
    Clear();
    for (auto& [pid, name] : detail::SnapshotProcesses()) Add(pid, name);
}

void TProcesses::Clear() { FList.clear(); }

int TProcesses::Add(std::uint32_t AID, std::string_view AName) {
    // A known id keeps its entry and its old name; AName is then ignored.
    if (int index = IndexOf(AID); index >= 0) return index;
    auto process = std::make_unique<TProcess>(AID, std::string(AName));
    // The process is held by pointer, so its address stays the same when the vector grows.
    FList.push_back({std::to_string(AID) + "=" + std::string(AName), std::move(process)});
    return Count() - 1;
}

bool TProcesses::Find(std::uint32_t AProcessID, TProcess*& AProcess) const {
    int index = IndexOf(AProcessID);
    if (index < 0) return false;
    AProcess = FList[static_cast<std::size_t>(index)].process.get();
    return true;
}

bool TProcesses::Find(std::string_view AName, TProcess*& AProcess) const {
    int index = IndexOf(AName);
    if (index < 0) return false;
    AProcess = FList[static_cast<std::size_t>(index)].process.get();
    return true;
}

int TProcesses::IndexOf(std::uint32_t AProcessID) const {
    for (std::size_t i = 0; i < FList.size(); ++i)
        if (FList[i].process->ID() == AProcessID) return static_cast<int>(i);
    return -1;
}

int TProcesses::IndexOf(std::string_view AName) const {
    for (std::size_t i = 0; i < FList.size(); ++i)
        if (detail::EqualsIgnoringAsciiCase(FList[i].process->Name(), AName)) return static_cast<int>(i);
    return -1;
}

// A negative index turns into a huge unsigned one, so at() throws for it too.
TProcess& TProcesses::GetItem(int Index) const { return *FList.at(static_cast<std::size_t>(Index)).process; }

const std::string& TProcesses::EntryText(int Index) const { return FList.at(static_cast<std::size_t>(Index)).text; }

}  // namespace mv
