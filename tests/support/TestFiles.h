#pragma once

// Small helpers for tests: free ports, temporary folders, files, and where the logs of
// failed tests go.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace mv::test {

/// A TCP port on `host` that nothing listens on right now (the kernel's choice).
/// Another process may take it before the caller binds it: callers retry on a bind failure.
std::uint16_t FreePort(const std::string& host = "127.0.0.1");

/// A fresh, uniquely named folder under the system temp folder. Removed with its contents
/// on destruction unless Keep() was called. Move-only.
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "mv-test");
    ~TempDir();
    TempDir(TempDir&& other) noexcept;
    TempDir& operator=(TempDir&& other) noexcept;
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    /// Leave the folder in place on destruction.
    void Keep() { keep_ = true; }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

/// Sets the process's umask while the object lives.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
    ~ScopedUmask() { ::umask(previous_); }
    ScopedUmask(const ScopedUmask&) = delete;
    ScopedUmask& operator=(const ScopedUmask&) = delete;

private:
    mode_t previous_;
};

/// The whole content of a file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::filesystem::path& file);
/// Writes `content` to `file`, replacing it; throws std::runtime_error on failure.
void WriteFile(const std::filesystem::path& file, std::string_view content);

/// "Suite.Test" of the running test, else "Suite" of the running suite, else the program name.
std::string CurrentTestName();
/// Whether the running test (else suite, else the whole program so far) has failed.
bool CurrentTestFailed();
/// Keeps `file` for a failed test: copies it to ${MV_BINARY_DIR}/test-logs/<CurrentTestName()>/
/// under `keptName` (default: its own name), or leaves it where it is when MV_BINARY_DIR is not
/// set (the caller must then keep its folder), and prints where it is. Returns that path.
std::filesystem::path KeepLogOfFailedTest(const std::filesystem::path& file, std::string_view keptName = {});

}  // namespace mv::test
