// The folders that the desktop names in user-dirs.dirs.

#include "foundation/UserDirs.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

TEST(UserDirsTest, TheDocumentsFolderIsTheLastValidNameOfItsKey) {
    struct Case {
        const char* text;
        const char* folder;  // empty: no name
    };
    const Case cases[] = {
        {"XDG_DOCUMENTS_DIR=\"$HOME/Документы\"\n", "/home/op/Документы"},
        {"# written by the desktop\n  XDG_DOCUMENTS_DIR=\"/srv/Dokumente\"\t\r\nXDG_MUSIC_DIR=\"$HOME/Musik\"\r\n",
         "/srv/Dokumente"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Papers\\\" \\$1\"", "/home/op/My \"Papers\" $1"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Old\"\nXDG_DOCUMENTS_DIR=\"$HOME/New\"\n", "/home/op/New"},
        {"XDG_DOCUMENTS_DIR=\"$HOME/Kept\"\nXDG_DOCUMENTS_DIR=\"Documents\"\n", "/home/op/Kept"},
        // The home folder itself: the desktop has no documents folder.
        {"XDG_DOCUMENTS_DIR=\"$HOME/\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"/home/op\"\n", ""},
        // No name: relative, unquoted, other variables, commented out, other keys.
        {"XDG_DOCUMENTS_DIR=\"Documents\"\n", ""},
        {"XDG_DOCUMENTS_DIR=$HOME/Documents\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOMEDIR/Documents\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"${HOME}/Documents\"\n", ""},
        {"XDG_DOCUMENTS_DIR=\"$HOME/a\"b\"\n", ""},
        {"#XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", ""},
        {"XDG_DOCUMENTS_DIRS=\"$HOME/Documents\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UserDirsEntry(c.text, "XDG_DOCUMENTS_DIR", "/home/op"), std::filesystem::path(c.folder)) << c.text;
    }
}

}  // namespace
}  // namespace mv
