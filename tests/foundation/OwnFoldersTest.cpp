// The folders the program writes into: its account's own, created by it, never reached through
// a link of another account.

#include "foundation/OwnFolders.h"
#include "foundation/detail/AtomicFile.h"
#include "tests/foundation/TestFolder.h"
#include "tests/support/TestAccounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace mv {
namespace {

namespace fs = std::filesystem;

// "nobody": an account that is not the one running the tests.
constexpr uid_t kOtherAccount = 65534;

// lchown changes a link itself and not its target, which the link cases rely on. It needs root. A
// failed assertion leaves only this helper, not the calling test.
void GiveToOtherAccount(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), kOtherAccount, kOtherAccount), 0); }

// lstat describes a link itself instead of following it. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value.
struct stat StatOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

uid_t OwnerOf(const fs::path& path) { return StatOf(path).st_uid; }

constexpr std::uint16_t kAclUser = 0x02;
constexpr std::uint16_t kAclGroup = 0x08;

// An access-control list as setfacl -m <u or g>:<id>:rwx sets it, written as the kernel keeps it.
void GrantWriteByAcl(const fs::path& folder, std::uint16_t tag, std::uint32_t id) {
    struct Entry {
        std::uint16_t tag, permissions;
        std::uint32_t id;
    };
    // Permissions 7 are read, write and execute; 5 lacks write. The entry with tag 0x10 is the
    // mask, which limits what named users and groups get; at 7 it leaves the added entry its write
    // permission. Entries that name no account carry the id 0xFFFFFFFF.
    std::vector<Entry> entries = {
        {0x01, 7, 0xFFFFFFFF}, {tag, 7, id}, {0x04, 5, 0xFFFFFFFF}, {0x10, 7, 0xFFFFFFFF}, {0x20, 5, 0xFFFFFFFF}};
    // The kernel takes the entries in the order of their tags.
    std::ranges::sort(entries, {}, &Entry::tag);
    // The list opens with its version, 2, as four bytes with the lowest first.
    std::vector<unsigned char> bytes = {2, 0, 0, 0};
    // An entry takes eight bytes: the tag in the low half of the first number, the permissions in
    // its high half, then the id. User 65534 with tag 0x02 becomes 02 00 07 00 FE FF 00 00, and
    // the five entries with the header make 44 bytes.
    for (const Entry& e : entries)
        for (std::uint32_t value : {std::uint32_t(e.tag) | std::uint32_t(e.permissions) << 16, e.id})
            for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<unsigned char>(value >> shift));
    ASSERT_EQ(::setxattr(folder.c_str(), "system.posix_acl_access", bytes.data(), bytes.size(), 0), 0)
        << "the test folder's file system keeps no access-control lists";
}

// googletest builds a new fixture for each test, so no test sees the folders of another. Made also
// creates missing parents and accepts a folder that is already there.
class OwnFoldersTest : public ::testing::Test {
protected:
    test::TempDir root{"mv-own-folders"};
    fs::path Made(const char* relative) {
        const fs::path folder = root.Path() / relative;
        fs::create_directories(folder);
        return folder;
    }
};

TEST_F(OwnFoldersTest, MissingFoldersAreMadeAndOwnedByTheAccount) {
    const fs::path folder = root.Path() / "Documents" / "Kaldo" / "lang";
    EXPECT_NO_THROW(CheckOwnFolder(folder)) << "what is missing is not checked";
    {
        // Private whatever the umask: with 000 the system would make them writable by all.
        test::ScopedUmask open(0);
        MakeOwnFolder(folder);
    }
    // Walks up from "lang" to "Documents" and stops before the root, since the folders made on the
    // way need the same owner and mode as the last one.
    for (fs::path part = folder; part != root.Path(); part = part.parent_path()) {
        EXPECT_TRUE(fs::is_directory(part)) << part;
        EXPECT_EQ(OwnerOf(part), ::geteuid()) << part;
        // The mask 07777 includes the setuid, setgid and sticky bits, so 0700 also means that none
        // of these is set.
        EXPECT_EQ(StatOf(part).st_mode & 07777, 0700u) << part;
    }
    EXPECT_NO_THROW(MakeOwnFolder(folder)) << "an existing own folder is taken";
    // A link of the account itself is its own choice and is followed.
    fs::create_directory_symlink(folder, root.Path() / "mine");
    // "mine" leads to "lang", so the new folder must appear there.
    EXPECT_NO_THROW(MakeOwnFolder(root.Path() / "mine" / "sub"));
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    // Inside a folder that keeps others from touching what is not theirs (as /tmp), its own is fine.
    const fs::path shared = Made("shared");
    // With the sticky bit, only an entry's owner, the folder's owner or root can rename or delete
    // it. Without that bit the same open permissions are refused, as the next test shows.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    EXPECT_NO_THROW(MakeOwnFolder(shared / "mine"));
}

TEST_F(OwnFoldersTest, AFolderAnotherAccountOwnsOrMayChangeIsRefusedByName) {
    const bool asRoot = ::geteuid() == 0;  // only root can hand a folder to another account
    // A case's prepare builds the situation and returns the path to try. The refusal must name the
    // folder or link that causes it, which is often a parent of that path.
    const struct {
        const char* name;
        bool needsRoot;
        std::function<fs::path()> prepare;  // answers the folder to write into
        std::string refusal;                // answers the refused path relative to the root
        const char* refusedPath;
    } cases[] = {
        {"a folder of another account", true,
         [&] {
             GiveToOtherAccount(Made("Documents"));
             return root.Path() / "Documents";
         },
         "Folder of another account: ", "Documents"},
        {"below a folder of another account", true,
         [&] {
             GiveToOtherAccount(Made("Documents"));
             // "Kaldo" does not exist yet, so the refusal has to come from its parent.
             return root.Path() / "Documents" / "Kaldo";
         },
         "Folder of another account: ", "Documents"},
        {"a folder every account may write", false,
         [&] {
             fs::permissions(Made("open"), fs::perms::all);
             return root.Path() / "open" / "Kaldo";
         },
         "Folder that other accounts may change: ", "open"},
        {"a link of another account on the way", true,
         [&] {
             fs::create_directory_symlink(Made("target"), root.Path() / "planted");
             // Only the link changes hands; its target still belongs to the account, so the owner
             // of the link alone decides here.
             GiveToOtherAccount(root.Path() / "planted");
             return root.Path() / "planted" / "Kaldo";
         },
         "Link of another account: ", "planted"},
        {"an own link to a folder of another account", true,
         [&] {
             GiveToOtherAccount(Made("theirs"));
             // The reverse of the case before: the link is the account's own and is followed, so
             // the message names the folder it leads to and not the link.
             fs::create_directory_symlink(root.Path() / "theirs", root.Path() / "link");
             return root.Path() / "link";
         },
         "Folder of another account: ", "theirs"},
        {"an access-control list entry that lets another account write", false,
         [&] {
             // The account still owns the folder; the write permission comes from the list entry
             // alone.
             GrantWriteByAcl(Made("listed"), kAclUser, kOtherAccount);
             return root.Path() / "listed";
         },
         "Folder that other accounts may change: ", "listed"},
        {"an access-control list entry that lets a group of others write", false,
         [&] {
             GrantWriteByAcl(Made("listed"), kAclGroup, kOtherAccount);
             return root.Path() / "listed" / "Kaldo";
         },
         "Folder that other accounts may change: ", "listed"},
        {"a file on the way", false,
         [&] {
             test::WriteFile(root.Path() / "file", "x");
             return root.Path() / "file" / "Kaldo";
         },
         "Not a folder: ", "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without root these cases are passed over, while the others still run.
        if (c.needsRoot && !asRoot) continue;
        // Cases reuse names such as "Documents" and "listed", and an owner or access list left by
        // one would change the next.
        fs::remove_all(root.Path());
        fs::create_directories(root.Path());
        const fs::path folder = c.prepare();
        const std::string expected = c.refusal + (root.Path() / c.refusedPath).string();
        // Making and checking must refuse with the same message. Any exception type other than
        // EUnsafePath escapes the loop and fails the test.
        for (const auto& attempt : {std::function<void()>([&] { MakeOwnFolder(folder); }),
                                    std::function<void()>([&] { CheckOwnFolder(folder); })}) {
            try {
                attempt();
                ADD_FAILURE() << "not refused";
            } catch (const EUnsafePath& e) {
                EXPECT_EQ(std::string(e.what()), expected);
            }
        }
        EXPECT_FALSE(fs::exists(folder / "Kaldo")) << "nothing is made there";
    }
}

TEST_F(OwnFoldersTest, AFileThatIsALinkOfAnotherAccountIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can hand a link to another account";
    const fs::path folder = Made("Kaldo");
    const fs::path victim = test::WriteIn(root, "victim", "keep");
    // The link points at an ordinary file of the account and is accepted at first. Only its owner
    // changes afterwards, so the later refusal cannot stem from the folder or the target.
    fs::create_symlink(victim, folder / "pdf_snapshot.json");
    EXPECT_NO_THROW(MakeOwnFolderFor(folder / "pdf_snapshot.json")) << "the account's own link";
    GiveToOtherAccount(folder / "pdf_snapshot.json");
    EXPECT_THROW(MakeOwnFolderFor(folder / "pdf_snapshot.json"), EUnsafePath);
}

// An administrator shares a folder with a group (root-owned, setgid, 2770): its members make
// folders and replace files there, the group keeps them, and nobody else gets in.
TEST_F(OwnFoldersTest, AShareOfTheAccountsGroupIsUsedByItsMembersAndByNobodyElse) {
    if (!test::RunsAsRoot()) GTEST_SKIP() << "making accounts and acting as them needs root";
    // Two members of the shared group and one account outside it.
    const test::TestAccounts accounts(2, 1);
    // Mode 0755 lets the other accounts pass through the root to reach the shares below it.
    fs::permissions(root.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // Sets the mode with chmod, which ignores the umask. The setgid bit in 02770 makes new entries
    // take the folder's group instead of the group of the account that creates them.
    auto shareOf = [&](const char* name, uid_t owner) {
        const fs::path share = Made(name);
        EXPECT_EQ(::chown(share.c_str(), owner, accounts.Group()), 0);
        EXPECT_EQ(::chmod(share.c_str(), 02770), 0);
        return share;
    };
    const fs::path share = shareOf("share", 0);
    // Same group and mode as the good share, so only the owner differs.
    const fs::path notAMembers = shareOf("not-a-members", accounts.Outsider(0).uid);
    const fs::path document = share / "config" / "db" / "doc.json";
    // Whatever the umask, nothing is made for accounts outside the group.
    test::ScopedUmask open(0);
    // The content is captured by value because the returned function runs after this parameter is
    // gone; the document path outlives it and can be captured by reference.
    auto writes = [&](const char* content) {
        return [&, content] {
            MakeOwnFolderFor(document);
            detail::ReplaceFileAtomically(document, content, detail::FileAccess::Private);
            return std::string("written");
        };
    };
    // The order matters: the second member needs the folders and the file left by the first, and
    // the outsider checks a path that exists by then. RunAs answers with the text of the work, or
    // with "thrown: " and the message when it throws.
    const struct {
        const char* name;
        const test::TestAccount& account;
        std::function<std::string()> work;
        std::string answer;
    } cases[] = {
        {"the first member makes the folders and the file", accounts.Member(0), writes("first"), "written"},
        {"another member takes the folders made by the first and replaces the file", accounts.Member(1),
         writes("second"), "written"},
        {"an account outside the group", accounts.Outsider(0),
         [&] {
             CheckOwnFolder(document.parent_path());
             return std::string("taken");
         },
         "thrown: Folder that other accounts may change: " + share.string()},
        {"a member in a share that an account outside the group owns", accounts.Member(0),
         [&] {
             MakeOwnFolder(notAMembers / "config");
             return std::string("taken");
         },
         "thrown: Folder of another account: " + notAMembers.string()},
    };
    for (const auto& c : cases) EXPECT_EQ(test::RunAs(c.account, c.work), c.answer) << c.name;
    EXPECT_EQ(test::ReadFile(document), "second");
    for (const fs::path& made : {share / "config", document.parent_path()}) {
        // The new folders pass on the setgid bit, so deeper ones stay with the group as well, and
        // others get no access although the umask is 0.
        EXPECT_EQ(StatOf(made).st_mode & 07777, 02770u) << made;
        EXPECT_EQ(StatOf(made).st_gid, accounts.Group()) << made;
    }
    // Private access was asked for, yet inside the share the group can read and write the file.
    EXPECT_EQ(StatOf(document).st_mode & 07777, 0660u);
    EXPECT_EQ(StatOf(document).st_gid, accounts.Group());
    // The refusal came before anything was created in the outsider's share.
    EXPECT_FALSE(fs::exists(notAMembers / "config"));
}

}  // namespace
}  // namespace mv
