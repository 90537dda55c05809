// Reading recipient lists as mail headers write them.

#include "app/pdf/AddressList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace mv::pdf {
namespace {

using ::testing::HasSubstr;

// What `read` says of `text` that it cannot read; empty when it reads it.
template <typename Read>
std::string RefusalOf(Read read, const std::string& text) {
    try {
        read(text);
        return "";
    } catch (const AddressListError& e) {
        return e.what();
    }
}

TEST(AddressListTest, ReadsMailboxesGroupsQuotedNamesAndComments) {
    const struct {
        std::string text;
        std::vector<Mailbox> expected;
    } cases[] = {
        {"", {}},
        {" a@x.test,b@x.test ,, c@x.test\r\n", {{"", "a@x.test"}, {"", "b@x.test"}, {"", "c@x.test"}}},
        {R"("Doe, John" <john@example.test>)", {{"Doe, John", "john@example.test"}}},
        {R"("Anna \"Ann\" Berg" <anna@x.test>, "back\\slash" <b@x.test>)",
         {{"Anna \"Ann\" Berg", "anna@x.test"}, {"back\\slash", "b@x.test"}}},
        {"John Q. Public <john.q.public@x.test>", {{"John Q. Public", "john.q.public@x.test"}}},
        {"Jörg   Müller <joerg@x.test>", {{"Jörg Müller", "joerg@x.test"}}},
        {"<bare@x.test>", {{"", "bare@x.test"}}},
        {"Pete(A nice \\) chap) <pete(his account)@silly.test(his host)>", {{"Pete", "pete@silly.test"}}},
        {R"("john doe"@x.test, user@[192.0.2.1])", {{"", R"("john doe"@x.test)"}, {"", "user@[192.0.2.1]"}}},
        {"Team: a@x.test, \"B, C\" <b@x.test>;, d@x.test", {{"", "a@x.test"}, {"B, C", "b@x.test"}, {"", "d@x.test"}}},
        {"Undisclosed recipients:;", {}},
        {"Doe\r\n John <john@x.test>", {{"Doe John", "john@x.test"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAddressList(c.text), c.expected);
    }
}

TEST(AddressListTest, RefusesWhatIsNoListAndSaysWhere) {
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {R"("Doe, John <john@x.test>)", "expected '\"' at the end of the quoted text at character 25"},
        {"Doe, John <john@x.test>", "expected '@' in the address at character 4"},
        {"John Doe john@x.test", "expected '<' before the address of a named recipient at character 14"},
        {"anna@x.test  X-Injected: 1", "expected ',' between addresses at character 14"},
        {"\"a\r\nBcc: eve@x.test\" <a@x.test>", "expected no control character in quoted text at character 4"},
        {"<>", "expected an address after '<' at character 2"},
        {"<a@x.test", "expected '>' after the address at character 10"},
        {"a..b@x.test", "expected a local part of 7-bit atoms joined by dots"},
        {"jörg@x.test", "expected a local part of 7-bit atoms joined by dots"},
        {"a@x..test", "expected a domain of 7-bit atoms joined by dots"},
        {"a@", "expected a domain of 7-bit atoms joined by dots at character 3"},
        {"Team: a@x.test", "expected ';' at the end of the group"},
        {"(unclosed comment a@x.test", "expected ')' at the end of the comment"},
        {std::string(40, '(') + "a@x.test", "expected comments nested at most 32 deep"},
        {std::string(65, 'l') + "@x.test", "expected a local part of at most 64 characters"},
        {std::string(70000, ' ') + "a@x.test", "longer than 65536 characters"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        EXPECT_THAT(RefusalOf(ParseAddressList, c.text), HasSubstr(c.error));
    }
    std::string many;
    for (int i = 0; i <= 500; ++i) many += "a" + std::to_string(i) + "@x.test,";
    EXPECT_THROW(ParseAddressList(many), AddressListError);
    many.resize(many.rfind("a500@"));
    EXPECT_EQ(ParseAddressList(many).size(), 500u);
}

// A sender as stored by earlier versions: the name before '<' need not be quoted.
TEST(AddressListTest, ASenderIsOneMailboxWhoseNameIsEverythingBeforeTheLastAngle) {
    const struct {
        std::string text;
        Mailbox expected;
    } cases[] = {
        {"Druckerei Meier, Abt. Druck <press@example.test>", {"Druckerei Meier, Abt. Druck", "press@example.test"}},
        {"Druckerei Süd <press@x.test>", {"Druckerei Süd", "press@x.test"}},
        {R"("Doe, John" <john@x.test>)", {"Doe, John", "john@x.test"}},
        {R"("a <b>" <c@x.test>)", {"a <b>", "c@x.test"}},
        {" Meier;\r\n  Druck (Nacht)\t<p@x.test> ", {"Meier; Druck (Nacht)", "p@x.test"}},
        {R"("Doe, John <john@x.test>)", {"\"Doe, John", "john@x.test"}},
        {"press@x.test", {"", "press@x.test"}},
        {"<press@x.test>", {"", "press@x.test"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseMailbox(c.text), c.expected);
    }

    const struct {
        std::string text;
        const char* error;
    } refused[] = {
        {"", "expected exactly one address"},
        {"a@x.test, b@x.test", "expected exactly one address"},
        {"Meier <a@x.test>, Berg <b@x.test>", "expected exactly one address"},
        {"Meier, Abt. <a..b@x.test>", "expected a local part of 7-bit atoms joined by dots"},
        {"Meier <a@x.test> Druck", "expected ',' between addresses at character 18"},
        {"Meier, Abt. <a@x.test", "expected '>' after the address at character 22"},
        {"Meier,\x01Druck <a@x.test>", "expected no control character in the name"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.text);
        EXPECT_THAT(RefusalOf(ParseMailbox, c.text), HasSubstr(c.error));
    }
}

}  // namespace
}  // namespace mv::pdf
