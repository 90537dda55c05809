// The configuration of the application object: app.ini, the configuration document in the
// file-folder store, saving it, and the language files.

#include "app/AppMVReport.h"
#include "app/UnreadableFileCopy.h"
#include "app/WorkstationAddress.h"

#include "couchdb/CouchDBFileSystem.h"
#include "foundation/BoundedJson.h"
#include "foundation/OwnFolders.h"
#include "foundation/TStr.h"
#include "foundation/detail/AtomicFile.h"
#include "tasks/DailyResults.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace mv {
namespace {

constexpr const char* kIniInitialContent = "[Setup]\n";
// A settings save takes milliseconds: a temporary file this old beside the configuration is
// left by a program that ended in the middle of one, not one that another instance writes now.
constexpr std::chrono::minutes kStaleTemporaryAge{10};
constexpr const char* kCorrectedTitle = "Settings brought into range";
constexpr const char* kCorrectedMessage = "These values could not be used and were replaced: ";
constexpr const char* kLanguageError = "Error loading language: ";
constexpr const char* kLanguageExtension = ".json";
// The member of a language file that holds the language's name for itself.
constexpr const char* kLanguageName = "language_name";

// A language code names a file in the language folder and nothing else.
bool IsLanguageCode(const std::string& code) {
    return !code.empty() &&
           std::ranges::all_of(code, [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

void CheckLanguageCode(const std::string& code) {
    if (!IsLanguageCode(code)) throw std::invalid_argument("not a language code: \"" + code + "\"");
}

nlohmann::ordered_json ReadLanguageFile(const TAppFolders& folders, const std::string& code) {
    CheckLanguageCode(code);
    const auto file = folders.LanguageFile(code);
    // Texts that another account laid out are never shown as the program's own.
    CheckOwnFolder(file.parent_path());
    auto language = ParseBoundedJson<nlohmann::ordered_json>(TStr::ReadUnicodeSafe(file));
    // The page and every report look texts up by name in it.
    if (!language.is_object()) throw std::runtime_error(file.string() + " holds no JSON object");
    return language;
}

// The codes of the files in the language folder that a language code names, in order; none
// when the folder cannot be read.
std::vector<std::string> LanguageCodes(const std::filesystem::path& folder) {
    std::vector<std::string> codes;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::filesystem::path& file = it->path();
        const std::string code = file.stem().string();
        std::error_code notAFile;
        if (file.extension() == kLanguageExtension && IsLanguageCode(code) && it->is_regular_file(notAFile))
            codes.push_back(code);
    }
    std::ranges::sort(codes);
    return codes;
}

std::string OwnName(const nlohmann::ordered_json& language, const std::string& code) {
    const auto name = language.is_object() ? language.find(kLanguageName) : language.end();
    return name != language.end() && name->is_string() && !name->get<std::string>().empty() ? name->get<std::string>()
                                                                                            : code;
}

}  // namespace

void TAppMVReport::ReadConfig() {
    FConfig = {};
    FIniConfig = TIniFile::OpenOrCreate(FFolders.IniFile(), kIniInitialContent);
    MakeOwnFolder(FFolders.ConfigStoreRoot() / kConfigDatabase);
    FCouch = std::make_shared<TCouchDBFileSystem>(FFolders.ConfigStoreRoot().string());
    std::string debug = FIniConfig->ReadString("Setup", "Debug", "false");
    std::ranges::transform(debug, debug.begin(), [](unsigned char c) { return std::tolower(c); });
    FOpensDevTools = debug == "true";
    if (!FCouch->IsDocumentAvailable(kConfigDatabase, kConfigDocument)) SeedConfigDocument();
    detail::RemoveStaleTemporaryFiles(FCouch->DocumentFile(kConfigDatabase, kConfigDocument).parent_path(),
                                      kStaleTemporaryAge);
    ReadStoredConfig();
    // The page is shown in the shipped language until the stored one can be read.
    if (FConfigKeptUnread) FConfig.language = ShippedLanguage();
    FConfigShown = FConfig.ToJson();
}

void TAppMVReport::ReadStoredConfig() {
    CouchJson stored;
    try {
        stored = FCouch->ReadDocument(kConfigDatabase, kConfigDocument);
    } catch (const EUnreadableDocument& unreadable) {
        return KeepUnreadableConfig(unreadable);
    }
    try {
        FConfig = TAppMVReportConfigDoc::MakeNecessaryUpgrades(stored, &FReadCorrections);
    } catch (const std::exception& e) {
        FConfig = {};
        KeepStoredConfig();
        ShowMessage(std::string("Error processing config document upgrade: ") + e.what());
    }
}

// The language of the shipped default document; none when it cannot be read.
std::string TAppMVReport::ShippedLanguage() const {
    try {
        const auto doc = ParseBoundedJson<CouchJson>(TStr::ReadUnicodeSafe(FFolders.DefaultConfigFile()));
        const auto language = doc.is_object() ? doc.find("language") : doc.end();
        return language != doc.end() && language->is_string() ? language->get<std::string>() : std::string();
    } catch (const std::exception&) {
        return {};
    }
}

// The first start: the shipped default document becomes the configuration document.
void TAppMVReport::SeedConfigDocument() {
    CouchJson doc = ParseBoundedJson<CouchJson>(TStr::ReadUnicodeSafe(FFolders.DefaultConfigFile()));
    if (!doc.is_object())
        throw std::runtime_error("Error reading file " + FFolders.DefaultConfigFile().string() + ": not a JSON object");
    doc.erase("_rev");
    doc["_id"] = kConfigDocument;
    FCouch->SaveDocument(kConfigDatabase, doc);
}

void TAppMVReport::SaveConfig(const std::string& freshDoc) { SaveConfigDocument(freshDoc, false); }

void TAppMVReport::ReplaceConfig(const std::string& freshDoc) { SaveConfigDocument(freshDoc, true); }

void TAppMVReport::SaveConfigDocument(const std::string& freshDoc, bool replaceUnread) {
    const TAppMVReportConfigDoc held = FConfig;
    TConfigCorrections corrections;
    bool mended = false;
    try {
        if (!freshDoc.empty()) TakePageDocument(freshDoc, corrections);
        if (FConfigKeptUnread) mended = SaveIntoUnreadConfig(corrections, replaceUnread);
        else SaveRecord();
    } catch (const std::exception& e) {
        return ShowMessage(std::string("Error saving config: ") + e.what());
    }
    CommitConfig();
    TellCorrections(corrections);
    if (mended) TakeMendedSettings(held);
    // The daily results shown are of the period saved: every host is asked for the new one.
    if (FJobs && FConfig.DailyResultsDays() != held.DailyResultsDays())
        FJobs->FetchDailyReport(LocalDateDaysAgo(FConfig.DailyResultsDays()));
}

void TAppMVReport::TakePageDocument(const std::string& freshDoc, TConfigCorrections& corrections) {
    TAppMVReportConfigDoc fresh = TAppMVReportConfigDoc::FromJson(ParseBoundedJson<Json>(freshDoc), &corrections);
    RequireWorkstationAddresses(fresh.remote_hosts, FConfig.remote_hosts);
    fresh._id = kConfigDocument;
    fresh._rev = FCouch->GetDocumentRevision(kConfigDatabase, fresh._id);
    FConfig = std::move(fresh);
}

void TAppMVReport::SaveRecord() {
    if (FConfigKeptUnread) return;  // a record not read from the stored document never replaces it
    if (FConfig._id.empty()) FConfig._id = kConfigDocument;
    CouchJson doc = FConfig.ToJson();
    FConfig._rev = FCouch->SaveDocumentRev(kConfigDatabase, doc);
}

// The page is told whether what it shows is saved: once when it is not, and once when it is again.
void TAppMVReport::CommitConfig() {
    FConfigShown = FConfig.ToJson();
    if (!FChromeMaster) return;
    FChromeMaster->CommitState("LoadConfig", FConfigShown);
    if (!FUnsavedReason && !FToldUnsaved) return;
    FChromeMaster->CommitState("SetConfigUnsaved", UnsavedNotice());
    FToldUnsaved = FUnsavedReason.has_value();
}

void TAppMVReport::TellCorrections(const TConfigCorrections& corrections) {
    if (corrections.empty() || !FChromeMaster) return;
    const Json notice{{"title", kCorrectedTitle}, {"message", kCorrectedMessage + CorrectionsText(corrections)}};
    FChromeMaster->Broadcast("info_with_title", notice.dump());
}

void TAppMVReport::LoadLanguage(const std::string& code) {
    Json language;
    try {
        language = ReadLanguageFile(FFolders, code);
    } catch (const std::exception& e) {
        return ShowMessage(kLanguageError + std::string(e.what()));
    }
    FLangFile = std::move(language);
    if (FChromeMaster) FChromeMaster->CommitState("setLanguage", FLangFile);
}

void TAppMVReport::SetLanguage(const std::string& code) {
    try {
        CheckLanguageCode(code);
    } catch (const std::exception& e) {
        return ShowMessage(kLanguageError + std::string(e.what()));
    }
    FConfig.language = code;
    SaveConfig("");
    LoadLanguage(code);
}

void TAppMVReport::ListLanguages() {
    Json languages = Json::array();
    for (const std::string& code : LanguageCodes(FFolders.LanguageFolder())) {
        try {
            languages.push_back({{"code", code}, {"name", OwnName(ReadLanguageFile(FFolders, code), code)}});
        } catch (const std::exception& e) {
            languages.push_back({{"code", code}, {"error", kLanguageError + std::string(e.what())}});
        }
    }
    if (FChromeMaster) FChromeMaster->CommitState("SetLanguages", languages);
}

}  // namespace mv
