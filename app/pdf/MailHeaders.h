#pragma once

// Header lines of a mail that travel as 7-bit text: words of other characters as MIME
// encoded words (UTF-8, Base64), lines folded before 78 characters.

#include "app/pdf/AddressList.h"

#include <string>
#include <vector>

namespace mv::pdf {

/// "Name: text" with `text` as encoded words where it is not plain printable ASCII or would not
/// fit the line; folded with CRLF and a blank, without the final CRLF.
std::string UnstructuredHeader(const std::string& name, const std::string& text);
/// "Name: a, Display Name <b>" with display names quoted or encoded, folded between words.
std::string MailboxHeader(const std::string& name, const std::vector<Mailbox>& mailboxes);

/// `text` as encoded words of at most 66 characters, none splitting a UTF-8 character.
std::vector<std::string> EncodedWords(const std::string& text);

}  // namespace mv::pdf
