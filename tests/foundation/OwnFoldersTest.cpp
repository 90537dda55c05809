// The folders the program writes into: its account's own, created by it, never reached through
// a link of another account.

#include "foundation/OwnFolders.h"
#include "tests/foundation/TestFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace mv {
namespace {

namespace fs = std::filesystem;

// "nobody": an account that is not the one running the tests.
constexpr uid_t kOtherAccount = 65534;

void GiveToOtherAccount(const fs::path& path) { ASSERT_EQ(::lchown(path.c_str(), kOtherAccount, kOtherAccount), 0); }

uid_t OwnerOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_uid;
}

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
    MakeOwnFolder(folder);
    for (fs::path part = folder; part != root.Path(); part = part.parent_path()) {
        EXPECT_TRUE(fs::is_directory(part)) << part;
        EXPECT_EQ(OwnerOf(part), ::geteuid()) << part;
    }
    EXPECT_NO_THROW(MakeOwnFolder(folder)) << "an existing own folder is taken";
    // A link of the account itself is its own choice and is followed.
    fs::create_directory_symlink(folder, root.Path() / "mine");
    EXPECT_NO_THROW(MakeOwnFolder(root.Path() / "mine" / "sub"));
    EXPECT_TRUE(fs::is_directory(folder / "sub"));
    // Inside a folder that keeps others from touching what is not theirs (as /tmp), its own is fine.
    const fs::path shared = Made("shared");
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    EXPECT_NO_THROW(MakeOwnFolder(shared / "mine"));
}

TEST_F(OwnFoldersTest, AFolderAnotherAccountOwnsOrMayChangeIsRefusedByName) {
    const bool asRoot = ::geteuid() == 0;  // only root can hand a folder to another account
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
             GiveToOtherAccount(root.Path() / "planted");
             return root.Path() / "planted" / "Kaldo";
         },
         "Link of another account: ", "planted"},
        {"an own link to a folder of another account", true,
         [&] {
             GiveToOtherAccount(Made("theirs"));
             fs::create_directory_symlink(root.Path() / "theirs", root.Path() / "link");
             return root.Path() / "link";
         },
         "Folder of another account: ", "theirs"},
        {"a file on the way", false,
         [&] {
             test::WriteFile(root.Path() / "file", "x");
             return root.Path() / "file" / "Kaldo";
         },
         "Not a folder: ", "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && !asRoot) continue;
        fs::remove_all(root.Path());
        fs::create_directories(root.Path());
        const fs::path folder = c.prepare();
        const std::string expected = c.refusal + (root.Path() / c.refusedPath).string();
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
    fs::create_symlink(victim, folder / "pdf_snapshot.json");
    EXPECT_NO_THROW(MakeOwnFolderFor(folder / "pdf_snapshot.json")) << "the account's own link";
    GiveToOtherAccount(folder / "pdf_snapshot.json");
    EXPECT_THROW(MakeOwnFolderFor(folder / "pdf_snapshot.json"), EUnsafePath);
}

}  // namespace
}  // namespace mv
