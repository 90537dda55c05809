// The application object's configuration: app.ini, the first document, reading, upgrading,
// saving and the language files.

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

namespace mv::test {
namespace {

class AppConfigTest : public ::testing::Test {
protected:
    tasks::MainLoop loop;
};

TEST_F(AppConfigTest, TheFirstStartCreatesAppIniAndTheDocumentFromTheDefault) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    EXPECT_EQ(ReadFile(folders.Folders().IniFile()), "[Setup]\n");
    EXPECT_FALSE(under.app->OpensDevTools());

    Json expected = AppFolderFixture::DefaultConfig();
    expected.erase("_rev");
    EXPECT_EQ(folders.StoredConfig(), expected) << "the default without its revision";
    EXPECT_EQ(under.app->Config().pdf_config.size(), 3u);
    EXPECT_EQ(under.app->Config()._rev, "");
    EXPECT_TRUE(under.page.Messages().empty());
}

TEST_F(AppConfigTest, DebugOfAppIniOpensTheDeveloperToolsOnlyWhenTrue) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"[Setup]\nDebug=TRUE\n", true}, {"[setup]\r\ndebug = true\r\n", true}, {"[Setup]\nDebug=false\n", false},
        {"[Setup]\nDebug=yes\n", false}, {"[Other]\nDebug=true\n", false},      {"", false}};
    for (const auto& [ini, opens] : cases) {
        AppFolderFixture folders;
        std::filesystem::create_directories(folders.Folders().DataFolder());
        WriteFile(folders.Folders().IniFile(), ini);
        AppUnderTest under(loop, folders);
        EXPECT_EQ(under.app->OpensDevTools(), opens) << ini;
        EXPECT_EQ(ReadFile(folders.Folders().IniFile()), ini) << "an existing app.ini is left alone";
    }
}

TEST_F(AppConfigTest, WithoutTheDefaultDocumentTheObjectCannotBeCreated) {
    AppFolderFixture folders;
    std::filesystem::remove(folders.Folders().DefaultConfigFile());
    try {
        AppUnderTest under(loop, folders);
        FAIL() << "created without a configuration";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Error reading file ")) << e.what();
    }
}

TEST_F(AppConfigTest, AnExistingDocumentIsReadAndAnOldHostListIsUpgradedAtTheNextSave) {
    AppFolderFixture folders;
    std::filesystem::create_directories(folders.StoredConfigFile().parent_path());
    WriteFile(folders.StoredConfigFile(),
              R"({"_id": "config-report", "remote_hosts": ["127.0.0.2", "127.0.0.3"], "language": "de",
                  "pdf_config": [{"name": "Old", "paper": ""}], "ui_zoom_level": 0})");
    AppUnderTest under(loop, folders);
    const auto& hosts = under.app->Config().remote_hosts;
    ASSERT_EQ(hosts.size(), 2u);
    EXPECT_EQ(hosts[1].name, "");
    EXPECT_EQ(hosts[1].ip, "127.0.0.3");

    under.Call("SetActiveMonitor", "1");
    const Json stored = folders.StoredConfig();
    EXPECT_EQ(stored["remote_hosts"], Json::parse(R"([{"name":"","ip":"127.0.0.2"},{"name":"","ip":"127.0.0.3"}])"));
    EXPECT_EQ(stored["pdf_config"][0]["paper"], "A4");
    EXPECT_EQ(stored["ui_zoom_level"], 1.0);
    EXPECT_EQ(stored["piechart_past_days"], 7);
    EXPECT_EQ(stored["active_monitor"], 1);
}

TEST_F(AppConfigTest, AnUnreadableDocumentGivesAnEmptyRecordWithoutAMessage) {
    AppFolderFixture folders;
    std::filesystem::create_directories(folders.StoredConfigFile().parent_path());
    WriteFile(folders.StoredConfigFile(), "{ not json");
    AppUnderTest under(loop, folders);
    EXPECT_TRUE(under.app->Config().remote_hosts.empty());
    EXPECT_EQ(under.app->Config().language, "");
    EXPECT_TRUE(under.page.Messages().empty());
}

TEST_F(AppConfigTest, SavingAPageDocumentReplacesTheRecordAndCommitsIt) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    under.Call("SaveConfig", R"({"_id": "other", "_rev": "9-x", "language": "de", "colour": "red",
                                "pdf_config": [{"name": "N", "paper": ""}],
                                "remote_hosts": [{"name": "P", "ip": "127.0.0.9"}]})");
    ASSERT_EQ(under.page.CommitNames(), (std::vector<std::string>{"LoadConfig"}));
    const Json committed = under.page.entries[0].value;
    const Json stored = folders.StoredConfig();
    EXPECT_FALSE(stored.contains("colour"));
    EXPECT_EQ(stored["_id"], "config-report") << "the configuration stays one document";
    EXPECT_EQ(stored["_rev"], "") << "the file store keeps no revisions";
    EXPECT_EQ(stored["pdf_config"][0]["paper"], "A4");
    EXPECT_EQ(stored["language"], "de");
    EXPECT_EQ(committed["_rev"], "1") << "the revision the store answered";
    EXPECT_EQ(committed["remote_hosts"], stored["remote_hosts"]);
    EXPECT_EQ(under.app->Config().language, "de");
}

TEST_F(AppConfigTest, AFailedSaveShowsItsMessageAndCommitsNothing) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    const int depth = 100'000;
    const std::string deepGraphs =
        R"({"language":"de","disabled_graphs":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    const std::pair<std::string, std::string> cases[] = {
        {"{ not json", "Error saving config: "},
        {deepGraphs, "Error saving config: JSON text nested deeper than 512 levels"},
    };
    for (const auto& [doc, message] : cases) {
        under.page.Clear();
        under.Call("SaveConfig", doc);
        ASSERT_EQ(under.page.Messages().size(), 1u);
        EXPECT_TRUE(under.page.Messages()[0].starts_with(message)) << under.page.Messages()[0];
        EXPECT_EQ(under.app->Config().language, "en") << "the record is unchanged";
        EXPECT_TRUE(under.page.CommitNames().empty());
    }

    // A store that cannot write: the document's file is a folder.
    std::filesystem::remove(folders.StoredConfigFile());
    std::filesystem::create_directories(folders.StoredConfigFile() / "blocked");
    under.page.Clear();
    under.Call("PersistJobSorting", R"({"field": "name", "direction": 1})");
    ASSERT_EQ(under.page.Messages().size(), 1u);
    EXPECT_TRUE(under.page.Messages()[0].starts_with("Error saving config: ")) << under.page.Messages()[0];
    EXPECT_TRUE(under.page.CommitNames().empty());
}

TEST_F(AppConfigTest, MessagesBeforeThePageExistsAreShownOnceItIsSet) {
    AppFolderFixture folders;
    std::filesystem::create_directories(folders.StoredConfigFile().parent_path());
    std::filesystem::create_directories(folders.StoredConfigFile() / "blocked");
    RecordingDesktop desktop;
    FakeDialogs dialogs(loop.Context());
    TAppMVReport app("file:///ui/index.html#", folders.Folders(), {loop, dialogs, desktop, {}, {}});
    app.SaveConfig("");
    RecordingPage page;
    app.SetChrome(&page);
    ASSERT_EQ(page.Messages().size(), 1u);
    EXPECT_TRUE(page.Messages()[0].starts_with("Error saving config: "));
}

TEST_F(AppConfigTest, LanguagesComeFromTheLanguageFolder) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    under.Call("SetLanguage", "de");
    EXPECT_EQ(under.page.CommitNames(), (std::vector<std::string>{"LoadConfig", "setLanguage"}));
    EXPECT_EQ(under.page.Of("commit", "setLanguage").at(0).value["language"], "Deutsch");
    EXPECT_EQ(folders.StoredConfig()["language"], "de");

    struct Case {
        std::string code, reason;
    };
    folders.WriteLanguage("broken", "{ not json");
    for (const Case& c : {Case{"fr", "missing file"}, Case{"broken", "not JSON"}, Case{"../../etc/x", "not a code"},
                          Case{"", "empty code"}}) {
        under.page.Clear();
        under.app->LoadLanguage(c.code);
        ASSERT_EQ(under.page.Messages().size(), 1u) << c.reason;
        EXPECT_TRUE(under.page.Messages()[0].starts_with("Error loading language: ")) << under.page.Messages()[0];
        EXPECT_TRUE(under.page.CommitNames().empty()) << c.reason;
    }
    // A refused code is neither kept nor saved.
    under.page.Clear();
    under.Call("SetLanguage", "../de");
    EXPECT_EQ(under.app->Config().language, "de");
    EXPECT_TRUE(under.page.CommitNames().empty());

    // The language kept is still German: printing hands it to the producer.
    under.dialogs.answers.push_back(std::nullopt);
    under.Call("PrintPDF", R"({"job": "job-1", "reportType": "Job report"})");
    loop.RunUntil([&] { return under.producer->calls.size() >= 3; }, std::chrono::seconds(5));
    ASSERT_GE(under.producer->calls.size(), 2u);
    EXPECT_EQ(under.producer->calls[1].first, "SetLanguage");
    EXPECT_EQ(under.producer->calls[1].second["language"], "Deutsch");
}

// The page learns the languages it may offer: shipped and added files alike, each by its own
// name; a file that cannot be loaded says why, and a file that names no language is none.
TEST_F(AppConfigTest, ListLanguagesNamesEveryLanguageFileOfTheFolder) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    folders.WriteLanguage("ja", R"({"language_name": "日本語", "close": "閉じる"})");
    folders.WriteLanguage("pt-BR", R"({"language_name": "", "close": "Fechar"})");
    folders.WriteLanguage("broken", "{ not json");
    const auto folder = folders.Folders().LanguageFolder();
    WriteFile(folder / "read me.json", "{}");
    WriteFile(folder / "notes.txt", "{}");
    std::filesystem::create_directories(folder / "old.json");

    under.Call("ListLanguages");
    ASSERT_EQ(under.page.CommitNames(), (std::vector<std::string>{"SetLanguages"}));
    Json listed = under.page.Of("commit", "SetLanguages").at(0).value;
    ASSERT_EQ(listed.size(), 5u) << listed.dump();
    EXPECT_EQ(listed[0]["code"], "broken");
    EXPECT_TRUE(listed[0].value("error", "").starts_with("Error loading language: ")) << listed[0];
    EXPECT_FALSE(listed[0].contains("name"));
    listed.erase(0);
    EXPECT_EQ(listed, Json::parse(R"([{"code": "de", "name": "de"}, {"code": "en", "name": "en"},
                                      {"code": "ja", "name": "日本語"}, {"code": "pt-BR", "name": "pt-BR"}])"));
    EXPECT_TRUE(under.page.Messages().empty()) << "listing shows no message box";

    std::filesystem::remove_all(folder);
    under.page.Clear();
    under.Call("ListLanguages");
    EXPECT_EQ(under.page.Of("commit", "SetLanguages").at(0).value, Json::array()) << "no folder, no languages";
}

}  // namespace
}  // namespace mv::test
