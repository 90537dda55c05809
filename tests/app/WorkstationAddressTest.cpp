// Addresses of press workstations: IPv4 addresses and host names, and the refusal of a host
// list that brings an address that is none.

#include "app/WorkstationAddress.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace mv {
namespace {

TEST(WorkstationAddressTest, TellsAddressesFromTypos) {
    const std::pair<std::string, bool> cases[] = {
        {"127.0.0.5", true},
        {"192.168.0.10", true},
        {"0.0.0.0", true},
        {"255.255.255.255", true},
        {"press-1", true},
        {"press1.local", true},
        {"PRESS.example.com", true},
        {"1press", true},
        {"127.0.0,5", false},
        {"127.0.0", false},
        {"127.0.0.5.6", false},
        {"256.1.1.1", false},
        {"1.2.3.0004", false},
        {"127.0.0.5:5984", false},
        {"http://127.0.0.5", false},
        {"user@127.0.0.5", false},
        {" 127.0.0.5", false},
        {"press_1", false},
        {"-press", false},
        {"press-", false},
        {"press..local", false},
        {"press.", false},
        {"", false},
        {std::string(64, 'a'), false},
        {std::string(63, 'a'), true},
        {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(61, 'd'),
         true},
        {std::string(63, 'a') + "." + std::string(63, 'b') + "." + std::string(63, 'c') + "." + std::string(62, 'd'),
         false},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(IsWorkstationAddress(text), expected) << '"' << text << '"';
}

TEST(WorkstationAddressTest, ANewAddressThatIsNoneIsRefusedOneKeptFromBeforeIsNot) {
    const std::vector<TReportHost> saved{{"Old", "127.0.0,9"}, {"Press 1", "127.0.0.2"}};
    // The mistyped address passes here because the saved list already holds it, so an old entry
    // does not block saving other hosts.
    EXPECT_NO_THROW(RequireWorkstationAddresses({{"Old", "127.0.0,9"}, {"Press 2", "press-2"}}, saved));
    try {
        RequireWorkstationAddresses({{"Press 1", "127.0.0.2"}, {"Typo", "127.0.0,5"}}, saved);
        // Reached only when nothing was thrown. FAIL() records the failure and returns without
        // throwing, so the handler below cannot swallow it.
        FAIL() << "a typo accepted";
    } catch (const std::invalid_argument& e) {
        // The message quotes the refused address, so the user can find the entry in a longer list.
        EXPECT_STREQ(e.what(), "not a workstation address: \"127.0.0,5\"");
    }
}

}  // namespace
}  // namespace mv
