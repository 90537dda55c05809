#pragma once

// Random loopback addresses for peers that must listen on a fixed port (5984).

#include <cstdint>
#include <string>

namespace mv::test::detail {

/// "127.x.y" with x in 1..254: never the 127.0.0.x of ordinary services.
std::string RandomLoopbackSubnet();
/// "127.x.y.z" in a random subnet, z in 2..254.
std::string RandomLoopbackHost();
/// Whether something accepts connections at host:port right now.
bool SomethingListens(const std::string& host, std::uint16_t port);

}  // namespace mv::test::detail
