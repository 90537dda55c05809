/*
 * Works out the report program's file locations from two base folders, the all-users folder and
 * the user's documents folder. FromEnvironment settles both once, and the path methods then only
 * append fixed names to them. LanguageFolder alone also looks at the disk, on each call, so its
 * answer can change while the program runs.
 */
#include "app/AppFolders.h"

#include "foundation/HomeFolder.h"
#include "foundation/UserDirs.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace mv {
namespace {

namespace fs = std::filesystem;

fs::path FromVariable(const char* name, const fs::path& fallback) {
    const char* value = std::getenv(name);
    // A variable that is set but empty counts as unset.
    return value && *value ? fs::path(value) : fallback;
}

bool Unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

}  // namespace

// If the desktop names /home/ann/Dokumente, that becomes documents and /home/ann/Documents becomes
// formerDocuments. If it names nothing, or the same folder, formerDocuments stays empty.
TAppFolders TAppFolders::FromEnvironment() {
    TAppFolders folders{FromVariable("ALLUSERSPROFILE", "/var/lib"), {}};
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents) {
        folders.documents = documents;
        return folders;
    }
    const fs::path home = UserHomeFolder();
    folders.documents = home / "Documents";
    if (fs::path named = DesktopDocumentsFolder(home); !named.empty() && named != folders.documents) {
        folders.formerDocuments = std::exchange(folders.documents, std::move(named));
    }
    return folders;
}

std::string FileAddress(const fs::path& absolutePath) {
    std::string address = "file://";
    // Unsigned bytes keep 0xC3 at "%C3"; a negative char would be widened to more digits than the
    // buffer holds.
    for (unsigned char c : absolutePath.string()) {
        if (Unreserved(c)) {
            address += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            address += escaped;
        }
    }
    return address;
}

std::string TAppFolders::UIRootAddress() const {
    // The "#" is added after escaping, which would turn it into "%23".
    return FileAddress(fs::absolute(allUsersProfile) / "Kaldo" / "ui" / "report" / "index.html") + "#";
}

// Appending "" ends the path with a separator.
fs::path TAppFolders::DataFolder() const { return allUsersProfile / "Kaldo" / "report" / ""; }
fs::path TAppFolders::PrintoutFolder() const { return DataFolder() / "printout" / ""; }
fs::path TAppFolders::ConfigStoreRoot() const { return DataFolder() / "config"; }
fs::path TAppFolders::IniFile() const { return DataFolder() / "app.ini"; }

fs::path TAppFolders::DefaultConfigFile() const {
    return ConfigStoreRoot() / "morvena-central" / "default-config-report.json";
}

fs::path TAppFolders::LanguageFolder() const {
    fs::path folder = documents / "Kaldo" / "lang" / "";
    std::error_code error;
    // With the error code a folder that cannot be examined counts as absent instead of throwing.
    if (formerDocuments.empty() || fs::is_directory(folder, error)) return folder;
    fs::path former = formerDocuments / "Kaldo" / "lang" / "";
    return fs::is_directory(former, error) ? former : folder;
}
fs::path TAppFolders::LanguageFile(const std::string& code) const { return LanguageFolder() / (code + ".json"); }

fs::path TAppFolders::PDFSnapshotFile() const { return documents / "Kaldo" / "pdf_snapshot.json"; }

fs::path TAppFolders::BrowserUserDataFolder(const std::string& programName) const {
    // Several operators may share the all-users folder; each keeps a browser of its own.
    return allUsersProfile / "Kaldo" / "ui" / (programName + "-" + AccountName());
}

}  // namespace mv
