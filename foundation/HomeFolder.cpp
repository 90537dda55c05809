/*
 * Finds the home folder and the name of the account the process runs under. HOME takes precedence
 * for the folder; the password database, asked by real user id, supplies the rest.
 */
#include "foundation/HomeFolder.h"

#include <cstdlib>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace mv {
namespace {

constexpr std::size_t kFallbackEntrySize = 16384;

struct AccountEntry {
    std::string name;
    std::filesystem::path home;
};

AccountEntry FromPasswordDatabase() {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : kFallbackEntrySize);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit, so the call is repeated with twice the room.
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE)
        buffer.resize(buffer.size() * 2);
    if (!found) return {};
    // The entry points into the local buffer, so its texts are copied out before returning.
    return {found->pw_name ? found->pw_name : "", found->pw_dir ? found->pw_dir : ""};
}

}  // namespace

std::filesystem::path UserHomeFolder() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as not set.
    if (home && *home) return home;
    auto fromAccount = FromPasswordDatabase().home;
    if (fromAccount.empty())
        throw std::runtime_error(
            "No home folder: HOME is not set and the password database names none for this account");
    return fromAccount;
}

std::string AccountName() {
    std::string name = FromPasswordDatabase().name;
    // An account without a database entry goes by its number.
    return name.empty() ? std::to_string(::getuid()) : name;
}

}  // namespace mv
