#pragma once

// Address lists as mail headers write them: mailboxes ("name@host", "Display Name <name@host>",
// "\"Doe, John\" <john@host>") and groups ("Team: a@host, b@host;") separated by commas. The
// reader takes outside text: it is bounded in length, addresses and nesting, and says where a
// text is not a list.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mv::pdf {

/// One address of a list.
struct Mailbox {
    /// The name as the reader sees it: quotes and escapes taken away, the words joined by one
    /// blank; empty when there is none. May hold any UTF-8 text.
    std::string displayName;
    /// "local-part@domain" as the envelope takes it (7-bit, without comments or blanks).
    std::string address;

    bool operator==(const Mailbox&) const = default;
};

/// A text that is not an address list; the message says what was expected where.
class AddressListError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMaxAddressListLength = 65536;
inline constexpr std::size_t kMaxAddresses = 500;

/// Every mailbox of the list, in order; a group counts as its members. Empty entries (",,") and
/// comments in parentheses are skipped; line breaks count as blanks. Throws AddressListError.
std::vector<Mailbox> ParseAddressList(std::string_view text);
/// Exactly one mailbox as a sender is written, where a name need not be quoted: everything
/// before the last '<' is the display name (read as a list reads it when it is a phrase of
/// words and quoted strings, else taken as it stands, blanks trimmed), the address between
/// '<' and '>' is read as in a list. Without '<', one bare address. Throws AddressListError.
Mailbox ParseMailbox(std::string_view text);

/// `text` as a quoted string: in double quotes, with '"' and '\' escaped.
std::string QuotedString(std::string_view text);

}  // namespace mv::pdf
