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
#include <stdexcept>

namespace mv {
namespace {

constexpr const char* kIniInitialContent = "[Setup]\n";

// A language code names a file in the language folder and nothing else.
void CheckLanguageCode(const std::string& code) {
    const bool plain = !code.empty() && std::ranges::all_of(code, [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_';
    });
    if (!plain) throw std::invalid_argument("not a language code: \"" + code + "\"");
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
        CheckLanguageCode(code);
        language = ParseBoundedJson<Json>(TStr::ReadUnicodeSafe(FFolders.LanguageFile(code)));
    } catch (const std::exception& e) {
        return ShowMessage(std::string("Error loading language: ") + e.what());
    }
    FLangFile = std::move(language);
    if (FChromeMaster) FChromeMaster->CommitState("setLanguage", FLangFile);
}

void TAppMVReport::SetLanguage(const std::string& code) {
    try {
        CheckLanguageCode(code);
    } catch (const std::exception& e) {
        return ShowMessage(std::string("Error loading language: ") + e.what());
    }
    FConfig.language = code;
    SaveConfig("");
    LoadLanguage(code);
}

}  // namespace mv
