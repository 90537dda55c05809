/*
 * Gives tests a port, a scratch folder and plain file access, and asks GoogleTest which test is
 * running and whether it failed. Log keeping builds on that: the running test's name becomes the
 * folder a log is copied to. Failed system calls are thrown as exceptions, but clean-up and log
 * keeping take error codes instead, so that trouble there does not replace the result of the test.
 */
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace mv::test {

std::uint16_t FreePort(const std::string& host) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Port 0 lets bind pick an unused port; getsockname then writes the chosen number back into
    // address.
    address.sin_port = 0;
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
        ::close(fd);
        throw std::invalid_argument("not an IPv4 address: " + host);
    }
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // close may change errno, so the error is saved before it.
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(), "bind " + host);
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

TempDir::TempDir(std::string_view prefix) {
    // mkdtemp needs a writable text ending in six X and replaces them in place, so after the call
    // this same string holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    // An empty path marks an object that was moved from and owns no folder.
    if (path_.empty() || keep_) return;
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw.
    std::filesystem::remove_all(path_, ignored);
}

// exchange empties the source for certain, which a plain move of a path does not promise;
// otherwise both destructors could remove the same folder.
TempDir::TempDir(TempDir&& other) noexcept : path_(std::exchange(other.path_, {})), keep_(other.keep_) {}

TempDir& TempDir::operator=(TempDir&& other) noexcept {
    if (this != &other) {
        // The folder held so far moves into a local, whose destructor removes it (or keeps it, if
        // asked) at the end of this block. Without the self check, assigning an object to itself
        // would delete its own folder.
        TempDir old(std::move(*this));
        path_ = std::exchange(other.path_, {});
        keep_ = other.keep_;
    }
    return *this;
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteFile(const std::filesystem::path& file, std::string_view content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a late write error, such as a full disk, is seen by the check
    // below.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::string CurrentTestName() {
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (const auto* test = unit->current_test_info()) {
        return std::string(test->test_suite_name()) + "." + test->name();
    }
    if (const auto* suite = unit->current_test_suite()) return suite->name();
    std::error_code ignored;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return program.empty() ? "program" : program.filename().string();
}

bool CurrentTestFailed() {
    const auto* unit = ::testing::UnitTest::GetInstance();
    if (const auto* test = unit->current_test_info()) return test->result()->Failed();
    if (const auto* suite = unit->current_test_suite()) return suite->Failed();
    return unit->Failed();
}

namespace {

// Test names hold '/' for parameterised tests; keep them one folder deep.
std::string FolderName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '_';
    }
    return name;
}

}  // namespace

std::filesystem::path KeepLogOfFailedTest(const std::filesystem::path& file, std::string_view keptName) {
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return {};
    // Changes only after both the folder and the copy succeeded, so a failed copy still reports
    // the original file.
    std::filesystem::path kept = file;
    if (const char* binaryDir = std::getenv("MV_BINARY_DIR"); binaryDir != nullptr && *binaryDir != '\0') {
        const auto folder = std::filesystem::path(binaryDir) / "test-logs" / FolderName(CurrentTestName());
        const auto target = folder / (keptName.empty() ? file.filename() : std::filesystem::path(keptName));
        std::filesystem::create_directories(folder, error);
        if (!error) std::filesystem::copy_file(file, target, std::filesystem::copy_options::overwrite_existing, error);
        if (!error) kept = target;
    }
    std::cerr << "[test log kept] " << kept.string() << '\n';
    return kept;
}

}  // namespace mv::test
