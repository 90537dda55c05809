#pragma once

// Local accounts for tests of what one account may do to the files of another: a group with
// member accounts and accounts outside it, made with groupadd and useradd under names that no
// other test process uses, removed again when the object goes (also when the test failed).
// Making accounts needs root.

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace mv::test {

struct TestAccount {
    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
    /// Every group of the account, its own group first.
    std::vector<gid_t> groups;
};

class TestAccounts {
public:
    /// A group with `members` accounts in it and `outsiders` accounts that are not.
    TestAccounts(int members, int outsiders);
    ~TestAccounts();
    TestAccounts(const TestAccounts&) = delete;
    TestAccounts& operator=(const TestAccounts&) = delete;

    gid_t Group() const { return group_; }
    const std::string& GroupName() const { return groupName_; }
    const TestAccount& Member(int index) const { return members_.at(static_cast<std::size_t>(index)); }
    const TestAccount& Outsider(int index) const { return outsiders_.at(static_cast<std::size_t>(index)); }

private:
    TestAccount Add(const std::string& name, bool member);
    void Remove();

    std::string prefix_;
    std::string groupName_;
    gid_t group_ = 0;
    std::vector<TestAccount> members_;
    std::vector<TestAccount> outsiders_;
    std::vector<std::string> made_;
};

/// Whether the tests run as root, which making accounts and acting as them needs.
bool RunsAsRoot();

/// Runs `work` in a child process that has become `account` (its user, group and groups) and
/// answers what `work` answered; "thrown: " and the message when it threw, "ended: " and a
/// reason when the child did not end normally.
std::string RunAs(const TestAccount& account, const std::function<std::string()>& work);

}  // namespace mv::test
