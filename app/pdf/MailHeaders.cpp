/*
 * Turns header text and mailbox lists into folded header lines. Short printable ASCII stays
 * readable; other text is cut into Base64 words by EncodedWords. Folded breaks lines only between
 * the words it is given, so whatever must stay together has to be one word.
 */
#include "app/pdf/MailHeaders.h"

#include "foundation/Base64.h"

#include <algorithm>

namespace mv::pdf {
namespace {

constexpr std::size_t kLineLimit = 78;
// A word this long still fits a line after the longest header name used here ("Subject: ").
constexpr std::size_t kWordLimit = 66;
constexpr std::string_view kWordStart = "=?UTF-8?B?";
constexpr std::string_view kWordEnd = "?=";

bool IsPlainText(const std::string& text) {
    const bool printable = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x7f;
    });
    // Text that looks like an encoded word would be decoded by the reader.
    return printable && text.find("=?") == std::string::npos;
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// "Name: " and the words separated by blanks; a word that would take the line past the limit
// starts a new line.
std::string Folded(const std::string& name, const std::vector<std::string>& words) {
    std::string header = name + ":";
    std::size_t lineLength = header.size();
    for (const auto& word : words) {
        // The second test keeps the first word beside the name: "Subject:" and a word of 64
        // characters make 8 + 1 + 64 = 73.
        if (lineLength + 1 + word.size() > kLineLimit && lineLength > name.size() + 1) {
            header += "\r\n";
            lineLength = 0;
        }
        header += " " + word;
        lineLength += 1 + word.size();
    }
    return header;
}

std::vector<std::string> DisplayNameWords(const std::string& displayName) {
    // The quoted form is one word although it may hold blanks, so no fold falls inside the quotes.
    const std::string quoted = QuotedString(displayName);
    if (IsPlainText(displayName) && quoted.size() <= kWordLimit) return {quoted};
    return EncodedWords(displayName);
}

}  // namespace

std::vector<std::string> EncodedWords(const std::string& text) {
    // 66 - 10 - 2 leaves 54 characters, 13 whole Base64 groups: 39 bytes, giving words of up to 64
    // characters.
    constexpr std::size_t kBytesPerWord = (kWordLimit - kWordStart.size() - kWordEnd.size()) / 4 * 3;
    std::vector<std::string> words;
    std::size_t start = 0;
    while (start < text.size()) {
        // A cut inside a character moves back to its first byte, but at least one byte is taken,
        // so the loop also ends on invalid UTF-8.
        std::size_t end = std::min(start + kBytesPerWord, text.size());
        while (end < text.size() && end > start + 1 && IsContinuationByte(text[end])) --end;
        const std::string_view bytes(text.data() + start, end - start);
        words.push_back(std::string(kWordStart) + mv::Base64Encode(bytes) + std::string(kWordEnd));
        start = end;
    }
    return words;
}

std::string UnstructuredHeader(const std::string& name, const std::string& text) {
    if (IsPlainText(text) && name.size() + 2 + text.size() <= kLineLimit) return name + ": " + text;
    return Folded(name, EncodedWords(text));
}

std::string MailboxHeader(const std::string& name, const std::vector<Mailbox>& mailboxes) {
    std::vector<std::string> words;
    for (const auto& mailbox : mailboxes) {
        // The comma belongs to the word before it, so it counts in the line length and cannot
        // start a line.
        if (!words.empty()) words.back() += ",";
        if (mailbox.displayName.empty()) {
            words.push_back(mailbox.address);
            continue;
        }
        for (auto& word : DisplayNameWords(mailbox.displayName)) words.push_back(std::move(word));
        words.push_back("<" + mailbox.address + ">");
    }
    return Folded(name, words);
}

}  // namespace mv::pdf
