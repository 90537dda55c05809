/*
 * Starts the env program as a child with its output on a pipe and reads which variables of the
 * parent reached it.
 */
#include "app/webview/detail/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace mv::webview::detail {
namespace {

std::string ReadUntilEnd(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            // A signal can interrupt the read without any data being lost, so it is tried again;
            // other errors end the loop.
            if (errno == EINTR) continue;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

// The browser and the dialog programs are started this way; none may learn the CouchDB account.
TEST(ChildProcess, StartsWithoutTheInstallationSettings) {
    setenv("MORVENA_COUCH_PASSWORD", "child-must-not-see", 1);
    setenv("MV_CHILD_PROBE", "kept", 1);
    Pipe pipe = Pipe::Open();
    ChildProcess child = ChildProcess::Spawn({"/usr/bin/env"}, {{1, pipe.writeEnd}});
    unsetenv("MORVENA_COUCH_PASSWORD");
    unsetenv("MV_CHILD_PROBE");
    // While the parent holds a write end, the read below never sees the end of the stream.
    CloseFd(pipe.writeEnd);
    const std::string seen = ReadUntilEnd(pipe.readEnd);
    CloseFd(pipe.readEnd);
    child.Finish(std::chrono::seconds(30));

    // The harmless variable must arrive, or an empty output would pass the password check too.
    EXPECT_NE(seen.find("MV_CHILD_PROBE=kept\n"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("child-must-not-see"), std::string::npos) << seen;
}

}  // namespace
}  // namespace mv::webview::detail
