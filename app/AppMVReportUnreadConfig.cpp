// The configuration document that could not be read: it is kept, and never replaced by a
// record that was not read from it. A save reads it again first: once it reads (mended by
// hand), the settings changed meanwhile are saved into it; until then they hold for this run
// only, and the page says so, until the user chooses to replace it.

#include "app/AppMVReport.h"
#include "app/ConfigChanges.h"
#include "app/UnreadableFileCopy.h"

#include <stdexcept>

namespace mv {
namespace {

constexpr const char* kConfigUnreadable =
    "The configuration could not be read; it is kept as it is, and changed settings are saved into it once it "
    "can be read again: ";

}  // namespace

void TAppMVReport::KeepStoredConfig() {
    FConfigKeptUnread = true;
    FUnreadConfigCopy = KeepCopyBeside(FCouch->DocumentFile(kConfigDatabase, kConfigDocument));
}

void TAppMVReport::KeepUnreadableConfig(const EUnreadableDocument& unreadable) {
    FConfig = {};
    KeepStoredConfig();
    std::string message = kConfigUnreadable + std::string(unreadable.what());
    if (FUnreadConfigCopy) message += " (copy: " + FUnreadConfigCopy->string() + ")";
    ShowMessage(message);
}

void TAppMVReport::RequireReplaceableConfig() const {
    if (FConfigKeptUnread && !FUnreadConfigCopy)
        throw std::runtime_error(FCouch->DocumentFile(kConfigDatabase, kConfigDocument).string() +
                                 " could not be read and not be copied, so it is not replaced");
}

// Settings changed before are carried on: a save that fails to read the document again adds
// its own to them, and the first that reads it saves them all.
bool TAppMVReport::SaveIntoUnreadConfig(TConfigCorrections& corrections, bool replace) {
    for (const std::string& setting : ChangedSettings(FConfigShown, FConfig.ToJson())) FUnsavedSettings.insert(setting);
    std::optional<TAppMVReportConfigDoc> stored = ReadStoredAgain(corrections);
    if (!stored && !replace) return false;
    if (stored) {
        TAppMVReportConfigDoc mended =
            TAppMVReportConfigDoc::FromJson(WithSettings(stored->ToJson(), FConfig.ToJson(), FUnsavedSettings));
        mended._id = kConfigDocument;
        mended._rev = FConfig._rev;
        FConfig = std::move(mended);
    } else {
        RequireReplaceableConfig();
    }
    FConfigKeptUnread = false;
    FUnsavedSettings.clear();
    FUnsavedReason.reset();
    SaveRecord();
    return stored.has_value();
}

// A document that still cannot be read is copied anew (it may have been changed since), so
// that the copy named to the user holds what a replacement would lose.
std::optional<TAppMVReportConfigDoc> TAppMVReport::ReadStoredAgain(TConfigCorrections& corrections) {
    try {
        return TAppMVReportConfigDoc::MakeNecessaryUpgrades(FCouch->ReadDocument(kConfigDatabase, kConfigDocument),
                                                            &corrections);
    } catch (const std::exception& e) {
        KeepStoredConfig();
        FUnsavedReason = e.what();
        return std::nullopt;
    }
}

// The mended document's hosts and language are taken as at a start: the job lists are those
// of its hosts, and the page is told to show them.
void TAppMVReport::TakeMendedSettings(const TAppMVReportConfigDoc& held) {
    if (FJobs) {
        ApplyHosts(FConfig.remote_hosts);
        if (FChromeMaster) FChromeMaster->Broadcast("ConfigReadAgain", "");
    }
    if (FConfig.language != held.language) LoadLanguage(FConfig.language);
}

TAppMVReport::Json TAppMVReport::UnsavedNotice() const {
    if (!FUnsavedReason) return Json::object();
    return Json{{"file", FCouch->DocumentFile(kConfigDatabase, kConfigDocument).string()},
                {"reason", *FUnsavedReason},
                {"copy", FUnreadConfigCopy ? FUnreadConfigCopy->string() : std::string()}};
}

}  // namespace mv
