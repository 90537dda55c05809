/*
 * Starts the desktop's own programs to open an item or show it in its folder, without waiting for
 * them. Each request becomes an argument list that Start passes to posix_spawnp, so no shell
 * parses a path. Started process ids stay in children_ until a later start or the destructor finds
 * that they have ended.
 */
#include "app/DesktopActions.h"

#include "app/AppFolders.h"
#include "foundation/ChildEnvironment.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <spawn.h>
#include <sys/wait.h>

namespace mv {
namespace {

namespace fs = std::filesystem;

bool HasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && *address;
}

std::string AbsoluteOf(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    // If no absolute form can be computed, the path is used as given.
    return ec ? path : absolute.lexically_normal().string();
}

}  // namespace

std::vector<std::string> OpenCommand(const std::string& pathOrAddress) {
    return {"xdg-open", pathOrAddress.starts_with("-") ? "./" + pathOrAddress : pathOrAddress};
}

std::vector<std::string> ShowInFolderCommand(const std::string& path, bool sessionBus) {
    const std::string absolute = AbsoluteOf(path);
    if (sessionBus)
        return {"dbus-send",
                "--session",
                "--dest=org.freedesktop.FileManager1",
                "--type=method_call",
                "/org/freedesktop/FileManager1",
                "org.freedesktop.FileManager1.ShowItems",
                "array:string:" + FileAddress(absolute),
                "string:"};
    return OpenCommand(fs::path(absolute).parent_path().string());
}

// Does not wait: programs still running are left to run on.
TXdgDesktop::~TXdgDesktop() { ReapFinished(); }

void TXdgDesktop::OpenItem(const std::string& pathOrAddress) { Start(OpenCommand(pathOrAddress)); }

void TXdgDesktop::ShowItemInFolder(const std::string& path) { Start(ShowInFolderCommand(path, HasSessionBus())); }

// The program runs on its own; its exit is collected at a later start.
void TXdgDesktop::Start(const std::vector<std::string>& command) {
    ReapFinished();
    std::vector<char*> argv;
    // The pointers borrow the strings of `command`, which outlives the call; posix_spawnp does not
    // modify them, so the const_cast is sound.
    for (const auto& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp returns the error number itself instead of setting errno.
    const int error = posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), ChildEnvironment().Get());
    if (error != 0) {
        std::cerr << "MVReport: cannot start " << command.front() << ": " << std::strerror(error) << '\n';
        return;
    }
    children_.push_back(child);
}

void TXdgDesktop::ReapFinished() {
    std::erase_if(children_, [](int child) {
        int status = 0;
        // With WNOHANG, 0 means the child still runs; its id or -1 drops the entry, so an id that
        // cannot be waited for is not kept.
        return waitpid(child, &status, WNOHANG) != 0;
    });
}

}  // namespace mv
