// Files that hold a password and that other accounts can read are named to the user at start,
// with the command that keeps them to the account.

#include "app/AppMVReport.h"

#include "couchdb/CouchDBFileSystem.h"
#include "foundation/SecretFileAccess.h"
#include "foundation/Settings.h"

#include <exception>
#include <vector>

namespace mv {
namespace {

constexpr const char* kReadableSecretTitle = "A password can be read by other accounts";
constexpr const char* kReadableSecretMessage =
    "This file holds a password, and other accounts can read it. Keep it to your account: ";
// The settings that hold a password when the settings file gives them.
constexpr const char* kSettingsPasswords[] = {"couch_password", "default_user_password"};
constexpr const char* kMailPassword = "smtp_password";

// A non-empty member of that name anywhere in the document (a walk with a stack of its own).
bool HoldsNonEmptyMember(const CouchJson& doc, const std::string& name) {
    std::vector<const CouchJson*> waiting{&doc};
    while (!waiting.empty()) {
        const CouchJson* value = waiting.back();
        waiting.pop_back();
        if (!value->is_structured()) continue;
        for (auto it = value->begin(); it != value->end(); ++it) {
            if (value->is_object() && it.key() == name &&
                !(it->is_string() && it->get_ref<const std::string&>().empty()) && !it->is_null())
                return true;
            waiting.push_back(&*it);
        }
    }
    return false;
}

bool SettingsFileHoldsPassword() {
    for (const char* key : kSettingsPasswords)
        if (!Settings::FileValue(key).empty()) return true;
    return false;
}

}  // namespace

std::vector<std::filesystem::path> TAppMVReport::FilesHoldingPasswords() const {
    std::vector<std::filesystem::path> files;
    if (const auto settings = Settings::File(); !settings.empty() && SettingsFileHoldsPassword())
        files.push_back(settings);
    if (!FCouch) return files;
    try {
        if (HoldsNonEmptyMember(FCouch->ReadDocument(kConfigDatabase, kConfigDocument), kMailPassword))
            files.push_back(FCouch->DocumentFile(kConfigDatabase, kConfigDocument));
    } catch (const std::exception&) {
        // A document that cannot be read was named when it was read.
    }
    return files;
}

void TAppMVReport::TellReadableSecretFiles() {
    if (!FChromeMaster) return;
    for (const auto& file : FilesHoldingPasswords()) {
        if (!IsReadableByOtherAccounts(file)) continue;
        const Json notice{{"title", kReadableSecretTitle},
                          {"message", kReadableSecretMessage + OwnerOnlyCommand(file)}};
        FChromeMaster->Broadcast("error_with_title", notice.dump());
    }
}

}  // namespace mv
