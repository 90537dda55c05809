/*
 * Picks random addresses in the 127 range and probes whether a TCP port accepts connections. A
 * probe tells only about the moment it ran.
 */
#include "tests/support/detail/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>
#include <random>

namespace mv::test::detail {

namespace {

int RandomBetween(int low, int high) {
    static std::mutex mutex;
    static std::mt19937 engine{std::random_device{}()};
    // Callers in different threads share one engine, which is not thread-safe by itself. Both
    // bounds are inclusive.
    std::lock_guard lock(mutex);
    return std::uniform_int_distribution<int>(low, high)(engine);
}

}  // namespace

std::string RandomLoopbackSubnet() {
    return "127." + std::to_string(RandomBetween(1, 254)) + "." + std::to_string(RandomBetween(0, 255));
}

std::string RandomLoopbackHost() { return RandomLoopbackSubnet() + "." + std::to_string(RandomBetween(2, 254)); }

bool SomethingListens(const std::string& host, std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    // An address that does not parse and a refused connection both give false, as does a failed
    // socket above.
    const bool connected = ::inet_pton(AF_INET, host.c_str(), &address.sin_addr) == 1 &&
                           ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

}  // namespace mv::test::detail
