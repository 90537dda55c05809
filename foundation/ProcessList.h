#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

/// One running process, read from /proc.
class TProcess {
public:
    /// Stores id and name, then queries the details.
    TProcess(std::uint32_t AID, std::string AName);

    /// Reads `Path`, `User` and `Domain` again; each stays empty when it cannot be read.
    void Query();

    std::uint32_t ID() const { return FID; }
    /// Folder of the executable, without a final "/"; empty when it cannot be read.
    const std::string& Path() const { return FPath; }
    /// The executable's file name.
    const std::string& Name() const { return FName; }
    /// The account that runs the process; empty when it cannot be read.
    const std::string& User() const { return FUser; }
    /// The account's domain: the machine's host name for a local account.
    const std::string& Domain() const { return FDomain; }
    /// Path + "/" + Name, or Name alone without Path.
    std::string Fullname() const;

private:
    std::uint32_t FID;
    std::string FPath;
    std::string FName;
    std::string FUser;
    std::string FDomain;
};

/// The processes running on the machine, in the order they were added; ids are unique.
/// Owned by one thread.
class TProcesses {
public:
    TProcesses() = default;
    TProcesses(const TProcesses&) = delete;
    TProcesses& operator=(const TProcesses&) = delete;

    /// Replaces the content with the processes running now.
    void ReadSystem();
    void Clear();
    /// Index of the entry with `AID`; a new, queried entry is appended when there is none.
    int Add(std::uint32_t AID, std::string_view AName);
    /// The first process with that id; false, `AProcess` untouched, when there is none.
    bool Find(std::uint32_t AProcessID, TProcess*& AProcess) const;
    /// The first process with that executable name, ASCII letter case ignored.
    bool Find(std::string_view AName, TProcess*& AProcess) const;
    int IndexOf(std::uint32_t AProcessID) const;
    int IndexOf(std::string_view AName) const;
    /// The process at `Index` (still owned by the list); throws std::out_of_range.
    TProcess& GetItem(int Index) const;
    int Count() const { return static_cast<int>(FList.size()); }
    /// The entry text at `Index`: decimal id + "=" + name.
    const std::string& EntryText(int Index) const;

private:
    struct Entry {
        std::string text;
        std::unique_ptr<TProcess> process;
    };
    std::vector<Entry> FList;
};

}  // namespace mv
