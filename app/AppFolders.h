#pragma once

// Where the report program finds its pages and keeps its files.

#include <filesystem>
#include <string>

namespace mv {

struct TAppFolders {
    /// The all-users profile folder: $ALLUSERSPROFILE, else /var/lib.
    std::filesystem::path allUsersProfile;
    /// The user's documents folder: $XDG_DOCUMENTS_DIR, else the folder that the desktop names
    /// (DesktopDocumentsFolder), else Documents in the account's home folder (UserHomeFolder).
    std::filesystem::path documents;
    /// Documents in the home folder when the desktop names another documents folder: language
    /// files kept there before are found while the named folder holds none. Empty otherwise.
    std::filesystem::path formerDocuments = {};

    static TAppFolders FromEnvironment();

    /// The address of the user interface's start file, "file:///…/Kaldo/ui/report/index.html#".
    std::string UIRootAddress() const;
    /// <all users>/Kaldo/report/
    std::filesystem::path DataFolder() const;
    /// <data folder>/printout/
    std::filesystem::path PrintoutFolder() const;
    /// <data folder>/config: the root of the configuration store.
    std::filesystem::path ConfigStoreRoot() const;
    /// <data folder>/app.ini
    std::filesystem::path IniFile() const;
    /// <data folder>/config/morvena-central/default-config-report.json
    std::filesystem::path DefaultConfigFile() const;
    /// <documents>/Kaldo/lang/; <former documents>/Kaldo/lang/ while only that one is a folder.
    std::filesystem::path LanguageFolder() const;
    /// <documents>/Kaldo/lang/<code>.json
    std::filesystem::path LanguageFile(const std::string& code) const;
    /// <documents>/Kaldo/pdf_snapshot.json
    std::filesystem::path PDFSnapshotFile() const;
    /// <all users>/Kaldo/ui/<program name>-<account name>: the account's browser profile.
    std::filesystem::path BrowserUserDataFolder(const std::string& programName) const;
};

/// "file://" followed by the absolute path, every byte outside the unreserved characters and
/// "/" percent-encoded.
std::string FileAddress(const std::filesystem::path& absolutePath);

}  // namespace mv
