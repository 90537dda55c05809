#include "LibraryCaller.h"

#include "tests/support/TestFiles.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace mv::test {
namespace {

std::string ReadAll(int fd) {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
    return out;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

}  // namespace

std::vector<std::string> CallExport(const std::string& exportName, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {MVCOUCH_DRIVER_PATH, MVCOUCH_LIBRARY_PATH, exportName};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (auto& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output = ReadAll(pipeEnds[0]);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("driver failed for " + exportName + ", status " + std::to_string(status));
    return Lines(output);
}

std::string CallExportOnce(const std::string& exportName, const std::vector<std::string>& arguments) {
    auto lines = CallExport(exportName, arguments);
    if (lines.size() != 1) throw std::runtime_error("expected one answer line from " + exportName);
    return lines.front();
}

void PointLibraryAt(const std::string& clusteredUrl, const std::string& nodeLocalUrl) {
    setenv("MORVENA_SETTINGS", "/nonexistent/morvena-settings.ini", 1);
    setenv("MORVENA_COUCH_USER", kLibraryUser, 1);
    setenv("MORVENA_COUCH_PASSWORD", kLibraryPassword, 1);
    setenv("MORVENA_COUCH_LOCAL_URL", clusteredUrl.c_str(), 1);
    setenv("MORVENA_COUCH_NODE_LOCAL_URL", nodeLocalUrl.c_str(), 1);
    setenv("MORVENA_COUCH_REPLICATION_PAUSE_MS", "1", 1);
    setenv("LC_ALL", "C", 1);  // the library's 8-bit texts are then Windows-1252
}

CouchPeer& LibraryPeer() {
    static CouchPeer peer(CouchPeerOptions{.adminUser = kLibraryUser, .adminPassword = kLibraryPassword});
    return peer;
}

void PointLibraryAtPeer() { PointLibraryAt(LibraryPeer().Url(), UnreachableUrl()); }

std::string UnreachableUrl() { return "http://127.0.0.1:" + std::to_string(FreePort()); }

}  // namespace mv::test
