#include "app/pdf/AddressList.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace mv::pdf {
namespace {

constexpr std::size_t kMaxCommentDepth = 32;
constexpr std::size_t kMaxLocalPart = 64;
constexpr std::size_t kMaxDomain = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }
bool IsVisibleAscii(char c) { return c > 0x20 && c < 0x7f; }
// The characters of an atom; beyond ASCII, UTF-8 text as mail with international headers has it.
bool IsAtomChar(char c) {
    if (!IsAscii(c)) return true;
    const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alphanumeric || (c != '\0' && std::strchr("!#$%&'*+-/=?^_`{|}~", c));
}

// A dot-atom: atoms joined by single dots, nothing beyond ASCII.
bool IsDotAtom(std::string_view text) {
    if (text.empty() || text.front() == '.' || text.back() == '.' || text.find("..") != std::string_view::npos)
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return IsAscii(c) && (c == '.' || IsAtomChar(c)); });
}

// One word of a phrase or a local part: an atom (dots allowed, as older mail writes "John Q.
// Public") or the content of a quoted string.
struct Word {
    std::string text;
    bool quoted = false;
};

class Reader {
public:
    /// Reads `text` from `start` on; error positions count from the start of `text`.
    explicit Reader(std::string_view text, std::size_t start = 0) : text_(text), pos_(start) {}

    std::vector<Mailbox> List() {
        std::vector<Mailbox> mailboxes;
        for (;;) {
            SkipBlanksAndComments();
            if (AtEnd()) return mailboxes;
            if (Take(',')) continue;
            Address(mailboxes);
            SkipBlanksAndComments();
            if (!AtEnd()) Expect(',', "',' between addresses");
        }
    }

    // The display name when the whole text is a phrase of words and quoted strings.
    std::optional<std::string> WholePhrase() {
        try {
            std::vector<Word> words = Phrase();
            SkipBlanksAndComments();
            if (AtEnd()) return DisplayName(words);
        } catch (const AddressListError&) {
            // Not a phrase: the caller takes the text as it stands.
        }
        return std::nullopt;
    }

private:
    // A mailbox, or a group whose members go to `out`.
    void Address(std::vector<Mailbox>& out) {
        std::vector<Word> words = Phrase();
        if (Take(':')) {
            if (words.empty()) Fail("a group's name before ':'");
            GroupMembers(out);
            return;
        }
        Add(out, MailboxAfter(std::move(words)));
    }

    void GroupMembers(std::vector<Mailbox>& out) {
        for (;;) {
            SkipBlanksAndComments();
            if (Take(';')) return;
            if (Take(',')) continue;
            if (AtEnd()) Fail("';' at the end of the group");
            Add(out, MailboxAfter(Phrase()));
            SkipBlanksAndComments();
            if (AtEnd()) Fail("';' at the end of the group");
            if (Peek() != ';') Expect(',', "',' or ';' in the group");
        }
    }

    // The rest of a mailbox whose leading words have been read.
    Mailbox MailboxAfter(std::vector<Word> words) {
        if (Peek() == '<') return {DisplayName(words), AngleAddress()};
        if (Peek() == '@' && words.size() == 1) return {"", AddressAfter(words.front())};
        if (words.empty()) Fail("an address");
        Fail(words.size() == 1 ? "'@' in the address" : "'<' before the address of a named recipient");
    }

    std::vector<Word> Phrase() {
        std::vector<Word> words;
        for (;;) {
            SkipBlanksAndComments();
            if (Peek() == '"') words.push_back({QuotedText(), true});
            else if (!AtEnd() && (IsAtomChar(Peek()) || Peek() == '.')) words.push_back({Atom(), false});
            else return words;
        }
    }

    static std::string DisplayName(const std::vector<Word>& words) {
        std::string name;
        for (const auto& word : words) name += (name.empty() ? "" : " ") + word.text;
        return name;
    }

    std::string AngleAddress() {
        Expect('<', "'<'");
        SkipBlanksAndComments();
        Word local;
        if (Peek() == '"') local = {QuotedText(), true};
        else if (!AtEnd() && IsAtomChar(Peek())) local = {Atom(), false};
        else Fail("an address after '<'");
        std::string address = AddressAfter(local);
        Expect('>', "'>' after the address");
        return address;
    }

    // "@domain" after the local part; answers the whole address.
    std::string AddressAfter(const Word& local) {
        SkipBlanksAndComments();
        Expect('@', "'@' in the address");
        const bool asciiOnly = std::all_of(local.text.begin(), local.text.end(), IsAscii);
        if (!asciiOnly || (!local.quoted && !IsDotAtom(local.text))) Fail("a local part of 7-bit atoms joined by dots");
        std::string address = local.quoted ? QuotedString(local.text) : local.text;
        if (address.size() > kMaxLocalPart) Fail("a local part of at most 64 characters");
        const std::string domain = Domain();
        SkipBlanksAndComments();
        return address + "@" + domain;
    }

    std::string Domain() {
        SkipBlanksAndComments();
        std::string domain;
        if (Take('[')) {
            domain = "[";
            while (!AtEnd() && Peek() != ']') {
                if (!IsVisibleAscii(Peek()) || Peek() == '[' || Peek() == '\\') Fail("']' after the domain literal");
                domain += text_[pos_++];
            }
            Expect(']', "']' after the domain literal");
            domain += "]";
        } else {
            domain = AtEnd() || !IsAtomChar(Peek()) ? std::string() : Atom();
            if (!IsDotAtom(domain)) Fail("a domain of 7-bit atoms joined by dots");
        }
        if (domain.size() > kMaxDomain) Fail("a domain of at most 255 characters");
        return domain;
    }

    std::string Atom() {
        const std::size_t start = pos_;
        while (!AtEnd() && (IsAtomChar(Peek()) || Peek() == '.')) ++pos_;
        return std::string(text_.substr(start, pos_ - start));
    }

    // The content of a quoted string, escapes resolved; blanks and tabs are kept, line breaks
    // and other control characters are refused.
    std::string QuotedText() {
        Expect('"', "'\"'");
        std::string content;
        for (;;) {
            if (AtEnd()) Fail("'\"' at the end of the quoted text");
            char c = text_[pos_++];
            if (c == '"') return content;
            if (c == '\\') {
                if (AtEnd()) Fail("a character after '\\'");
                c = text_[pos_++];
            }
            if (IsAscii(c) && !IsVisibleAscii(c) && c != ' ' && c != '\t') Fail("no control character in quoted text");
            content += c;
        }
    }

    void SkipBlanksAndComments() {
        for (;;) {
            while (!AtEnd() && IsBlank(Peek())) ++pos_;
            if (Peek() != '(') return;
            SkipComment();
        }
    }

    // A comment, with comments nested in it up to a bounded depth.
    void SkipComment() {
        std::size_t depth = 0;
        do {
            if (AtEnd()) Fail("')' at the end of the comment");
            const char c = text_[pos_++];
            if (c == '(' && ++depth > kMaxCommentDepth) Fail("comments nested at most 32 deep");
            if (c == ')') --depth;
            if (c == '\\' && !AtEnd()) ++pos_;
        } while (depth > 0);
    }

    void Add(std::vector<Mailbox>& out, Mailbox mailbox) {
        if (out.size() >= kMaxAddresses) Fail("at most 500 addresses");
        out.push_back(std::move(mailbox));
    }

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Take(char c) {
        if (AtEnd() || Peek() != c) return false;
        ++pos_;
        return true;
    }
    void Expect(char c, const char* what) {
        if (!Take(c)) Fail(what);
    }
    [[noreturn]] void Fail(const char* expected) const {
        throw AddressListError("Invalid address list: expected " + std::string(expected) + " at character " +
                               std::to_string(pos_ + 1));
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// A sender's name that is no phrase, as it stands: line breaks and tabs as blanks, runs of
// blanks as one, none at either end; '<' and '>' would read as a second address.
std::string PlainDisplayName(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (c == '<' || c == '>') throw AddressListError("Invalid address: expected exactly one address");
        if (IsAscii(c) && !IsVisibleAscii(c) && !IsBlank(c))
            throw AddressListError("Invalid address: expected no control character in the name");
        if (!IsBlank(c)) name += c;
        else if (!name.empty() && name.back() != ' ') name += ' ';
    }
    if (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

Mailbox OnlyMailbox(std::vector<Mailbox> mailboxes) {
    if (mailboxes.size() != 1) throw AddressListError("Invalid address: expected exactly one address");
    return std::move(mailboxes.front());
}

}  // namespace

std::string QuotedString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::vector<Mailbox> ParseAddressList(std::string_view text) {
    if (text.size() > kMaxAddressListLength)
        throw AddressListError("Invalid address list: longer than 65536 characters");
    return Reader(text).List();
}

Mailbox ParseMailbox(std::string_view text) {
    if (text.size() > kMaxAddressListLength)
        throw AddressListError("Invalid address list: longer than 65536 characters");
    const std::size_t open = text.rfind('<');
    if (open == std::string_view::npos) return OnlyMailbox(Reader(text).List());
    Mailbox mailbox = OnlyMailbox(Reader(text, open).List());
    const std::string_view name = text.substr(0, open);
    std::optional<std::string> phrase = Reader(name).WholePhrase();
    mailbox.displayName = phrase ? std::move(*phrase) : PlainDisplayName(name);
    return mailbox;
}

}  // namespace mv::pdf
