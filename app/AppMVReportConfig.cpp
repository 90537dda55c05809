// The configuration of the application object: app.ini, the configuration document in the
// file-folder store, saving it, and the language files.

#include "app/AppMVReport.h"
#include "app/WorkstationAddress.h"

#include "couchdb/CouchDBFileSystem.h"
#include "foundation/BoundedJson.h"
#include "foundation/TStr.h"
#include "tasks/DailyResults.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>

namespace mv {
namespace {

constexpr const char* kIniInitialContent = "[Setup]\n";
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
    return ParseBoundedJson<nlohmann::ordered_json>(TStr::ReadUnicodeSafe(folders.LanguageFile(code)));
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
    FCouch = std::make_shared<TCouchDBFileSystem>(FFolders.ConfigStoreRoot().string());
    std::string debug = FIniConfig->ReadString("Setup", "Debug", "false");
    std::ranges::transform(debug, debug.begin(), [](unsigned char c) { return std::tolower(c); });
    FOpensDevTools = debug == "true";
    if (!FCouch->IsDocumentAvailable(kConfigDatabase, kConfigDocument)) SeedConfigDocument();
    try {
        FConfig = TAppMVReportConfigDoc::MakeNecessaryUpgrades(FCouch->GetDocument(kConfigDatabase, kConfigDocument));
    } catch (const std::exception& e) {
        FConfig = {};
        ShowMessage(std::string("Error processing config document upgrade: ") + e.what());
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

void TAppMVReport::SaveConfig(const std::string& freshDoc) {
    const std::int32_t dailyResultsDays = FConfig.DailyResultsDays();
    try {
        if (!freshDoc.empty()) {
            TAppMVReportConfigDoc fresh = TAppMVReportConfigDoc::FromJson(ParseBoundedJson<Json>(freshDoc));
            RequireWorkstationAddresses(fresh.remote_hosts, FConfig.remote_hosts);
            fresh._id = kConfigDocument;
            fresh._rev = FCouch->GetDocumentRevision(kConfigDatabase, fresh._id);
            FConfig = std::move(fresh);
        }
        SaveRecord();
    } catch (const std::exception& e) {
        return ShowMessage(std::string("Error saving config: ") + e.what());
    }
    CommitConfig();
    // The daily results shown are of the period saved: every host is asked for the new one.
    if (FJobs && FConfig.DailyResultsDays() != dailyResultsDays)
        FJobs->FetchDailyReport(LocalDateDaysAgo(FConfig.DailyResultsDays()));
}

void TAppMVReport::SaveRecord() {
    if (FConfig._id.empty()) FConfig._id = kConfigDocument;
    CouchJson doc = FConfig.ToJson();
    FConfig._rev = FCouch->SaveDocumentRev(kConfigDatabase, doc);
}

void TAppMVReport::CommitConfig() {
    if (FChromeMaster) FChromeMaster->CommitState("LoadConfig", FConfig.ToJson());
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
