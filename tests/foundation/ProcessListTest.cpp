/*
 * Checks the process table in two ways: against a real child and against made-up entries. The live
 * test starts a renamed copy of sleep, takes a system snapshot and looks the child up by id and by
 * name. The tests with made-up entries use ids that belong to no process, so their results do not
 * depend on what the machine is running. The last test covers the text that a system error builds
 * from errno or from a code passed in.
 */
#include "SleepingChild.h"
#include "TestFolder.h"

#include "foundation/ProcessList.h"
#include "foundation/SystemError.h"
#include "foundation/detail/ProcessLookup.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <pwd.h>

namespace {

using mv::TProcess;
using mv::TProcesses;

constexpr std::uint32_t kNoSuchPid = 4'000'000'000u;  // above any pid_max

std::string CurrentUserName() {
    const passwd* entry = ::getpwuid(::getuid());
    return entry ? entry->pw_name : "";
}

class ProcessListTest : public ::testing::Test {
protected:
    mv::test::TempDir folder_;
    // With a pid of two or more digits this name is longer than the 15 characters Linux keeps as a
    // process's short name, so a table that took its names from there would fail the name check.
    std::string childName_ = "mv-sleep-" + std::to_string(::getpid()) + "-list";
};

TEST_F(ProcessListTest, ReadSystemListsTheOwnChildWithItsDetails) {
    mv::test::SleepingChild child(folder_.Path(), childName_);
    // A failed spawn leaves the pid at -1, which the cast to unsigned below would turn into a huge
    // id.
    ASSERT_GT(child.pid(), 0);
    TProcesses processes;
    processes.ReadSystem();
    TProcess* byId = nullptr;
    ASSERT_TRUE(processes.Find(static_cast<std::uint32_t>(child.pid()), byId));
    EXPECT_EQ(byId->Name(), childName_);
    EXPECT_EQ(byId->Path(), folder_.Path().string());
    EXPECT_EQ(byId->Fullname(), child.executable().string());
    EXPECT_EQ(byId->User(), CurrentUserName());
    EXPECT_FALSE(byId->Domain().empty());
    EXPECT_EQ(processes.EntryText(processes.IndexOf(byId->ID())), std::to_string(child.pid()) + "=" + childName_);

    // Look-up by name ignores case, so the upper-cased name has to lead to the same entry, not to
    // a copy of it.
    std::string upper = childName_;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    TProcess* byName = nullptr;
    ASSERT_TRUE(processes.Find(upper, byName));
    EXPECT_EQ(byName, byId);
    EXPECT_GE(processes.IndexOf(static_cast<std::uint32_t>(::getpid())), 0);
}

TEST_F(ProcessListTest, AddKeepsIdsUniqueAndFindLeavesTheOutputAloneWhenMissing) {
    TProcesses processes;
    const int first = processes.Add(kNoSuchPid, "ghost");
    TProcess* added = &processes.GetItem(first);
    // A second Add with a known id answers the index of the existing entry and keeps its first
    // name, as the entry text below shows.
    EXPECT_EQ(processes.Add(kNoSuchPid, "other-name"), first);
    EXPECT_EQ(&processes.GetItem(first), added);
    EXPECT_EQ(processes.Count(), 1);
    EXPECT_EQ(processes.EntryText(first), "4000000000=ghost");

    // Starts from a real pointer, because a null one would not reveal a failed Find that resets
    // its output.
    TProcess* untouched = added;
    EXPECT_FALSE(processes.Find(kNoSuchPid - 1, untouched));
    EXPECT_FALSE(processes.Find("nobody", untouched));
    EXPECT_EQ(untouched, added);
    EXPECT_EQ(processes.IndexOf(kNoSuchPid - 1), -1);
    EXPECT_EQ(processes.IndexOf("GHOST"), first);
    processes.Clear();
    EXPECT_EQ(processes.Count(), 0);
}

TEST_F(ProcessListTest, ProcessThatCannotBeReadKeepsEmptyDetails) {
    TProcess ghost(kNoSuchPid, "ghost.exe");
    EXPECT_EQ(ghost.Path(), "");
    EXPECT_EQ(ghost.User(), "");
    EXPECT_EQ(ghost.Domain(), "");
    // Without a path the full name falls back to the bare name.
    EXPECT_EQ(ghost.Fullname(), "ghost.exe");
}

TEST(ProcessLookup, FindOtherProcessNeverAnswersTheCallingProcess) {
    const auto self = static_cast<std::uint32_t>(::getpid());
    TProcesses onlySelf;
    onlySelf.Add(self, "program");
    EXPECT_EQ(mv::detail::FindOtherProcessNamed(onlySelf, "program", self), nullptr);

    TProcesses withOther;
    withOther.Add(self, "program");
    // Differs in case alone and must be passed over, although Find on the same table would accept
    // it.
    withOther.Add(kNoSuchPid, "Program");
    withOther.Add(kNoSuchPid - 1, "program");
    TProcess* found = mv::detail::FindOtherProcessNamed(withOther, "program", self);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->ID(), kNoSuchPid - 1);  // names compare exactly
}

TEST(SystemError, MessageAddsTheSystemTextOfTheLastError) {
    // Set directly before the exception is built, since the constructor reads errno and calls in
    // between may change it.
    errno = EACCES;
    EXPECT_STREQ(mv::ESystemError("Snapshot").what(), "Snapshot\r\nSystem giving message: Permission denied");
    errno = ENOENT;
    // An empty message leaves out the line break and the lead-in too.
    EXPECT_STREQ(mv::ESystemError("").what(), "No such file or directory");
    EXPECT_STREQ(mv::ESystemError("Open", EPERM).what(), "Open\r\nSystem giving message: Operation not permitted");
}

}  // namespace
