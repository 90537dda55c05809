// Fuzzes the reading of recipient lists: any text is read in one bounded pass, and what it
// reads as mailboxes becomes header lines of 7-bit text that start no header of their own.
#include "app/pdf/AddressList.h"
#include "app/pdf/MailHeaders.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<mv::pdf::Mailbox> mailboxes;
    try {
        mailboxes = mv::pdf::ParseAddressList(text);
    } catch (const mv::pdf::AddressListError&) {
        return 0;
    }
    if (mailboxes.size() > mv::pdf::kMaxAddresses) std::abort();
    for (const auto& mailbox : mailboxes) {
        // 7-bit text without line breaks or other controls (a quoted local part may hold blanks).
        for (char c : mailbox.address) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && byte != '\t') || byte >= 0x7f) std::abort();
        }
    }
    const std::string header = mv::pdf::MailboxHeader("To", mailboxes);
    for (std::size_t i = 0; i < header.size(); ++i) {
        const auto c = static_cast<unsigned char>(header[i]);
        if (c >= 0x80 || c == '\0') std::abort();
        // A line break only folds: CRLF followed by a blank.
        if (c == '\n' && (i == 0 || header[i - 1] != '\r' || i + 1 >= header.size() || header[i + 1] != ' '))
            std::abort();
        if (c == '\r' && (i + 1 >= header.size() || header[i + 1] != '\n')) std::abort();
    }
    return 0;
}
