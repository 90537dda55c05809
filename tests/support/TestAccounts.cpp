/*
 * Makes temporary Linux users and a shared group with the system's account tools, and runs test
 * code as one of them. The constructor records what it creates in made_, so that Remove can undo
 * it on destruction or when construction fails midway. RunAs forks a child that takes on the
 * account's ids, runs the work and sends its string result back through a pipe.
 */
#include "tests/support/TestAccounts.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <grp.h>
#include <pwd.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace mv::test {
namespace {

// Enough for the groups of any test account.
constexpr int kMaxGroups = 64;

void Run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("test accounts: \"" + command + "\" failed");
}

// The process id separates concurrent test programs, the counter separates objects within one:
// process 1234 gets "mvt1234x0", then "mvt1234x1".
std::string UniquePrefix() {
    static std::atomic<int> made{0};
    return "mvt" + std::to_string(::getpid()) + "x" + std::to_string(made++);
}

void WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        done += static_cast<std::size_t>(written);
    }
}

[[noreturn]] void BecomeAndRun(const TestAccount& account, const std::function<std::string()>& work, int out) {
    std::string answer;
    // Groups come first and the uid last: once setuid has given up root, the process may no longer
    // change its groups.
    if (::setgroups(account.groups.size(), account.groups.data()) != 0 || ::setgid(account.gid) != 0 ||
        ::setuid(account.uid) != 0) {
        answer = "ended: cannot become " + account.name;
    } else {
        try {
            answer = work();
        } catch (const std::exception& e) {
            answer = std::string("thrown: ") + e.what();
        }
    }
    // _exit skips the exit handlers and stdio buffers inherited through fork, which belong to the
    // parent and would otherwise run or be flushed twice.
    WriteAll(out, answer);
    ::_exit(0);
}

}  // namespace

bool RunsAsRoot() { return ::geteuid() == 0; }

TestAccounts::TestAccounts(int members, int outsiders) : prefix_(UniquePrefix()), groupName_(prefix_ + "g") {
    try {
        Run("groupadd " + groupName_);
        made_.push_back("group");
        const group* entry = ::getgrnam(groupName_.c_str());
        if (!entry) throw std::runtime_error("test accounts: no group " + groupName_);
        group_ = entry->gr_gid;
        for (int i = 0; i < members; ++i) members_.push_back(Add(prefix_ + "m" + std::to_string(i), true));
        for (int i = 0; i < outsiders; ++i) outsiders_.push_back(Add(prefix_ + "o" + std::to_string(i), false));
    } catch (...) {
        // A constructor that throws gets no destructor call, so what was made so far is removed
        // here.
        Remove();
        throw;
    }
}

TestAccount TestAccounts::Add(const std::string& name, bool member) {
    // Each account has a group of its own; members are in the shared group besides.
    Run("useradd -M -U -s /usr/sbin/nologin" + (member ? " -G " + groupName_ : std::string()) + " " + name);
    made_.push_back(name);
    const passwd* entry = ::getpwnam(name.c_str());
    if (!entry) throw std::runtime_error("test accounts: no account " + name);
    TestAccount account{name, entry->pw_uid, entry->pw_gid, {}};
    account.groups.resize(kMaxGroups);
    // Passed in as the room in the array, it comes back as the number of groups found.
    int count = kMaxGroups;
    if (::getgrouplist(name.c_str(), account.gid, account.groups.data(), &count) < 0)
        throw std::runtime_error("test accounts: too many groups of " + name);
    account.groups.resize(static_cast<std::size_t>(count));
    return account;
}

TestAccounts::~TestAccounts() { Remove(); }

void TestAccounts::Remove() {
    // Reverse order deletes the accounts before their shared group. Clearing the list afterwards
    // makes a second call do nothing.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
        const std::string command = *it == "group" ? "groupdel " + groupName_ : "userdel " + *it;
        [[maybe_unused]] const int ignored = std::system((command + " >/dev/null 2>&1").c_str());
    }
    made_.clear();
}

// The work runs in a forked copy of the process, so its changes to memory never reach the caller;
// only the string does.
std::string RunAs(const TestAccount& account, const std::function<std::string()>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("RunAs: no pipe");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("RunAs: cannot fork");
    if (child == 0) {
        ::close(pipeFds[0]);
        BecomeAndRun(account, work, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    // Reading to end of file must precede waitpid: a child whose answer overfills the pipe blocks
    // in write, and waiting for it first would hang both.
    std::string answer;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    // A killed child's partial answer is replaced by text such as "ended: signal 11".
    if (!WIFEXITED(status)) return "ended: signal " + std::to_string(WTERMSIG(status));
    return answer;
}

}  // namespace mv::test
