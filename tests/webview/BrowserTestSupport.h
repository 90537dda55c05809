/*
 * Helpers for tests that drive a real browser from a single asio loop. A test hands its loop to
 * the waiting functions, which run handlers in short slices until a condition holds or time is up,
 * while the recording callback counts what the page called. The path functions find the test page
 * and a folder for results.
 */
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <asio/io_context.hpp>

#include "app/webview/HostCallback.h"

namespace mv::webview::testing {

/// Runs the loop until `done` holds; false when `limit` passed first (a hung browser
/// must not hang the test run).
inline bool RunUntil(asio::io_context& io, const std::function<bool()>& done,
                     std::chrono::seconds limit = std::chrono::seconds(30)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is asked before the deadline, so one that already holds succeeds whatever the
    // limit.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        // A loop that ran out of work stays stopped and would run nothing more until it is
        // restarted.
        io.restart();
        // The short slice brings control back to the condition and the deadline even when no
        // handler is ready.
        io.run_one_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// Runs the loop for a while (to give something unwanted the chance to happen).
inline void RunFor(asio::io_context& io, std::chrono::milliseconds span) {
    const auto deadline = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < deadline) {
        io.restart();
        io.run_one_for(std::chrono::milliseconds(20));
    }
}

/// A callback object that records what the page called.
class RecordingCallback final : public IHostCallback {
public:
    // The published functions hold a pointer to this object, so it must outlive their use and stay
    // in place.
    RecordingCallback() {
        operations_.Publish("InitialLoad", [this] { ++initialLoads; });
        operations_.Publish("BrowserCreated", [this] { ++browserCreated; });
        operations_.Publish("PrintComplete", [this] { ++printsComplete; });
        operations_.Publish("Echo", [this](const std::string& text) { echoes.push_back(text); });
        operations_.Publish("Report", [this](const std::string& text) { reports.push_back(text); });
        operations_.Publish("MinimizeApplication", [this] {
            // Calling an empty std::function throws, so a test that sets no handler must get past
            // this.
            if (onMinimize) onMinimize();
        });
        operations_.Publish("Pong", [this](const std::string& text) {
            ++pongs;
            lastPongSize = text.size();
        });
    }
    const HostOperations& PublishedOperations() const override { return operations_; }

    std::function<void()> onMinimize;
    int initialLoads = 0;
    int browserCreated = 0;
    int printsComplete = 0;
    int pongs = 0;
    std::size_t lastPongSize = 0;
    std::vector<std::string> echoes;
    std::vector<std::string> reports;

private:
    HostOperations operations_;
};

inline std::filesystem::path SourceDir() {
    const char* dir = std::getenv("MV_SOURCE_DIR");
    // The environment variable wins over the path compiled in.
    return dir ? dir : MV_TEST_SOURCE_DIR;
}

inline std::filesystem::path ArtifactDir() {
    const char* dir = std::getenv("MV_BINARY_DIR");
    auto folder = std::filesystem::path(dir ? dir : std::filesystem::temp_directory_path().string()) / "test-artifacts";
    std::filesystem::create_directories(folder);
    return folder;
}

/// The address of the test page.
inline std::string TestPageAddress() {
    return "file://" + (SourceDir() / "tests" / "webview" / "pages" / "test_page.html").string();
}

}  // namespace mv::webview::testing
