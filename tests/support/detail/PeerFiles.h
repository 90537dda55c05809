#pragma once

// Where the peers' scripts live in the source tree, and how their starts are bounded.

#include <chrono>
#include <filesystem>

namespace mv::test::detail {

/// tests/peers of the source tree: ${MV_SOURCE_DIR}/tests/peers, else the folder known at build time.
std::filesystem::path PeersDir();

/// A peer is started this many times at most (each try on another port when its port is taken).
inline constexpr int kStartAttempts = 20;
/// How long one start may take before it counts as failed.
inline constexpr auto kStartTimeout = std::chrono::seconds(60);
/// The exit status of a peer's launcher that cannot listen on its address.
inline constexpr int kBindFailedStatus = 3;

}  // namespace mv::test::detail
