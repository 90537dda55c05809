// The application object's configuration: app.ini, the first document, reading, upgrading,
// saving and the language files.

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace mv::test {
namespace {

// Checks the configuration from the files on disk to the page and back. A test prepares a folder,
// constructs the application object, which reads app.ini and the document while it is built, and
// then sends it the page's calls. Results are compared in three places: the record in memory, the
// stored document and the entries the page received. Files therefore have to be written before the
// construction, unless a test means to change them under the running program. The loop is the only
// shared member; folders and application object are local to each test or table row.
class AppConfigTest : public ::testing::Test {
protected:
    tasks::MainLoop loop;
};

// Nothing is called after the construction: it alone must write both files.
TEST_F(AppConfigTest, TheFirstStartCreatesAppIniAndTheDocumentFromTheDefault) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    EXPECT_EQ(ReadFile(folders.Folders().IniFile()), "[Setup]\n");
    EXPECT_FALSE(under.app->OpensDevTools());

    // The member is removed, not emptied: the first stored document has no _rev at all, whereas
    // one saved from the page holds an empty one.
    Json expected = AppFolderFixture::DefaultConfig();
    expected.erase("_rev");
    EXPECT_EQ(folders.StoredConfig(), expected) << "the default without its revision";
    EXPECT_EQ(under.app->Config().pdf_config.size(), 3u);
    EXPECT_EQ(under.app->Config()._rev, "");
    EXPECT_TRUE(under.page.Messages().empty());
}

// Section, key and value are matched without regard to case, and blanks around the equals sign and
// CRLF line ends are accepted. Only the word "true" counts, so "yes" stays off, as does a Debug in
// another section.
TEST_F(AppConfigTest, DebugOfAppIniOpensTheDeveloperToolsOnlyWhenTrue) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"[Setup]\nDebug=TRUE\n", true}, {"[setup]\r\ndebug = true\r\n", true}, {"[Setup]\nDebug=false\n", false},
        {"[Setup]\nDebug=yes\n", false}, {"[Other]\nDebug=true\n", false},      {"", false}};
    for (const auto& [ini, opens] : cases) {
        AppFolderFixture folders;
        // The application object has not run yet, so the folder for app.ini has to be made here.
        std::filesystem::create_directories(folders.Folders().DataFolder());
        WriteFile(folders.Folders().IniFile(), ini);
        AppUnderTest under(loop, folders);
        EXPECT_EQ(under.app->OpensDevTools(), opens) << ini;
        // Holds for the empty file too: it exists, so it does not get the "[Setup]" text of a
        // first start.
        EXPECT_EQ(ReadFile(folders.Folders().IniFile()), ini) << "an existing app.ini is left alone";
    }
}

// The folder also has no stored document, so there is nothing left to start from.
TEST_F(AppConfigTest, WithoutTheDefaultDocumentTheObjectCannotBeCreated) {
    AppFolderFixture folders;
    std::filesystem::remove(folders.Folders().DefaultConfigFile());
    // Caught by hand because the message is checked as well; only its start is compared, as the
    // rest depends on the folder.
    try {
        AppUnderTest under(loop, folders);
        FAIL() << "created without a configuration";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Error reading file ")) << e.what();
    }
}

// Hosts were once plain address strings. Reading turns each into an entry with an empty name, and
// the new form reaches the file only when something is saved.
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

    // Any saved change would do; this one has nothing to do with the members checked below, which
    // shows that the whole document is written in its new form.
    under.Call("SetActiveMonitor", "1");
    const Json stored = folders.StoredConfig();
    EXPECT_EQ(stored["remote_hosts"], Json::parse(R"([{"name":"","ip":"127.0.0.2"},{"name":"","ip":"127.0.0.3"}])"));
    // Unusable or absent members get their defaults on the way: the empty paper becomes A4, zoom 0
    // becomes 1.0, and piechart_past_days, which the file did not have, becomes 7.
    EXPECT_EQ(stored["pdf_config"][0]["paper"], "A4");
    EXPECT_EQ(stored["ui_zoom_level"], 1.0);
    EXPECT_EQ(stored["piechart_past_days"], 7);
    EXPECT_EQ(stored["active_monitor"], 1);
}

// One slip in a hand edit must not cost the shop its set-up: the document is named with the
// reader's reason and position, kept byte for byte (and copied beside it), and no change saved
// afterwards writes the empty record over it; the program goes on.
TEST_F(AppConfigTest, AnUnreadableDocumentIsToldKeptAndNeverSavedOver) {
    // Settings worth keeping, shared by the rows so that most broken files still visibly hold a
    // host.
    const std::string hosts = R"("remote_hosts": [{"name": "Press 1", "ip": "127.0.0.2"}], "language": "de")";
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"a comma after the last member", "{\n  " + hosts + ",\n}\n",
         "line 3, column 1: syntax error while parsing object key - unexpected '}'"},
        {"a number no double holds", "{" + hosts + ", \"ui_zoom_level\": 1e400}", "number overflow parsing '1e400'"},
        {"a truncated file", "{" + hosts + ", \"pdf_con",
         "line 1, column 85: syntax error while parsing object key - invalid string: missing closing quote"},
        {"an empty file", "", "line 1, column 0: syntax error while parsing value - unexpected end of input"},
        {"no object", "[" + std::string(R"({"name": "Press 1", "ip": "127.0.0.2"})") + "]", "no JSON object"},
        {"nested too deep",
         "{" + hosts + R"(, "disabled_graphs": )" + std::string(600, '[') + std::string(600, ']') + "}",
         "JSON text nested deeper than 512 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolderFixture folders;
        const auto file = folders.StoredConfigFile();
        std::filesystem::create_directories(file.parent_path());
        WriteFile(file, c.bytes);
        AppUnderTest under(loop, folders);
        // The program runs on an empty record, although most of the files name a host; this record
        // must not reach the file.
        EXPECT_TRUE(under.app->Config().remote_hosts.empty());
        // Ends the row if there is no message, because the next line reads the first one.
        ASSERT_EQ(under.page.Messages().size(), 1u);
        const std::string message = under.page.Messages()[0];
        EXPECT_TRUE(message.starts_with("The configuration could not be read; it is kept as it is")) << message;
        EXPECT_NE(message.find(file.string() + ": "), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        // The copy lies in the document's own folder, and the message must give its full path so
        // that the user can find it.
        const auto copy = file.parent_path() / "config-report.json.unreadable";
        EXPECT_NE(message.find("(copy: " + copy.string() + ")"), std::string::npos) << message;
        // Compared byte for byte: the copy is taken from the raw file, not written from anything
        // parsed.
        EXPECT_EQ(ReadFile(copy), c.bytes);

        // Changes made now reach the page, never the file.
        under.Call("PersistJobSorting", R"({"field": "name", "direction": 1})");
        under.Call("SetActiveMonitor", "1");
        under.Call("AddNewPDF", R"({"originalName": "", "name": "Daily"})");
        under.Call("SetLanguage", "en");
        // Still the one message from the start: changes that cannot be saved open no further
        // boxes.
        EXPECT_EQ(under.page.Messages().size(), 1u) << under.page.Messages().back();
        // One commit for each of the four calls, so the page shows the changes even though the
        // file does not have them.
        EXPECT_EQ(under.page.Of("commit", "LoadConfig").size(), 4u);
        EXPECT_EQ(under.app->Config().joblist_sorting_field, "name");
        EXPECT_EQ(ReadFile(file), c.bytes);

        // A second start finds the same bytes: the copy is not made again.
        AppUnderTest again(loop, folders);
        EXPECT_FALSE(std::filesystem::exists(file.parent_path() / "config-report.json.unreadable-2"));

        // Replaced only when the user chooses it; the copy stays.
        under.Call("ReplaceConfig", R"({"language": "de", "remote_hosts": [{"name": "New", "ip": "127.0.0.3"}]})");
        EXPECT_EQ(folders.StoredConfig()["remote_hosts"][0]["name"], "New");
        // After the replacement the document is readable again, so ordinary changes are stored as
        // usual.
        under.Call("SetActiveMonitor", "2");
        EXPECT_EQ(folders.StoredConfig()["active_monitor"], 2);
        EXPECT_EQ(ReadFile(copy), c.bytes);
    }
}

// The settings screen saves the page's whole document, which holds the empty record while the
// stored one cannot be read. Each save reads the file again: while it stays broken the change
// holds for this run and the page is told why it is not saved; once it is mended by hand, the
// changes made meanwhile are saved into it and its hosts, templates and language are taken.
TEST_F(AppConfigTest, ChangesWhileTheDocumentCannotBeReadAreSavedIntoItOnceItIsMended) {
    // Runs through the whole course with one application object: start on a broken file, three
    // changes that cannot be saved, the mending by hand, and the saves after it.
    AppFolderFixture folders;
    const auto file = folders.StoredConfigFile();
    std::filesystem::create_directories(file.parent_path());
    const std::string mended =
        R"({"remote_hosts": [{"name": "Press 1", "ip": "127.0.0.2"}], "language": "de",
            "pdf_config": [{"name": "Shift", "paper": "A3", "margin": 5}], "ui_zoom_level": 1})";
    // Only a comma before the last brace separates the broken text from the mended one, so the
    // hosts, the template and the language are all still there for the user to rescue.
    const std::string broken = mended.substr(0, mended.size() - 1) + ",}";
    WriteFile(file, broken);
    AppUnderTest under(loop, folders);
    under.Call("InitialLoad");
    ASSERT_EQ(under.page.Messages().size(), 1u) << "only the configuration's message, no language error";
    EXPECT_EQ(under.page.Of("commit", "setLanguage").size(), 1u) << "the shipped language";
    // The page sends the record it was last given with its change.
    const auto pageSaves = [&](const Json& change) {
        // Starts from the record in memory, which has no hosts while the file is unreadable. A
        // save made this way carries an empty host list that the user never asked for, and the
        // later merge must not take it for a deletion.
        Json doc = under.app->Config().ToJson();
        doc.update(change);
        // Cleared just before the call, so that the checks after it see the entries of this save
        // alone.
        under.page.Clear();
        under.Call("SaveConfig", doc.dump());
    };
    // The page's notice of unsaved changes: an object with file, reason and copy while the
    // document is broken, an empty object once everything is saved.
    const auto unsaved = [&] { return under.page.Of("commit", "SetConfigUnsaved"); };

    // The steps run in this order on the same object and add up: zoom 1.5, monitor 2 and 30 days
    // must all be in the file after it is mended.
    const struct {
        const char* name;
        std::function<void()> change;
    } whileBroken[] = {
        {"the zoom",
         [&] {
             pageSaves({{"ui_zoom_level", 1.5}});
         }},
        {"the monitor", [&] { under.Call("SetActiveMonitor", "2"); }},
        {"a broken file changed again",
         [&] {
             // One more blank leaves the text as broken as before but changes its bytes, so the
             // copy made at the start no longer matches the file.
             WriteFile(file, broken + " ");
             pageSaves({{"piechart_past_days", 30}});
         }},
    };
    for (const auto& step : whileBroken) {
        SCOPED_TRACE(step.name);
        under.page.Clear();
        step.change();
        ASSERT_EQ(unsaved().size(), 1u);
        // Read through the path the notice gives, since a later copy need not have the name of the
        // first.
        const Json notice = unsaved()[0].value;
        EXPECT_EQ(notice["file"], file.string());
        EXPECT_NE(notice["reason"].get<std::string>().find("syntax error while parsing object key"), std::string::npos)
            << notice;
        EXPECT_EQ(ReadFile(notice["copy"].get<std::string>()), ReadFile(file)) << "the copy holds what is lost";
        // A prefix is compared because the last step has added a blank to the file.
        EXPECT_TRUE(ReadFile(file).starts_with(broken)) << "the file is left as it is";
        EXPECT_TRUE(under.page.Messages().empty());
    }
    // The last step cleared the page, so this is its own commit; that it still has the zoom and
    // the monitor shows that earlier changes are kept in the record.
    const Json shown = under.page.Of("commit", "LoadConfig").back().value;
    EXPECT_EQ(shown["ui_zoom_level"], 1.5);
    EXPECT_EQ(shown["active_monitor"], 2);
    EXPECT_TRUE(shown["remote_hosts"].empty());

    WriteFile(file, mended);
    // A save is what makes the program read the file again; mending it alone changes nothing yet.
    // This one also brings a change of its own, fixed_width.
    pageSaves({{"fixed_width", 1024}});
    const Json stored = folders.StoredConfig();
    // Hosts, template and language come from the file, as the user did not change them in this
    // run.
    EXPECT_EQ(stored["remote_hosts"], Json::parse(R"([{"name": "Press 1", "ip": "127.0.0.2"}])"));
    EXPECT_EQ(stored["pdf_config"][0]["name"], "Shift");
    EXPECT_EQ(stored["language"], "de");
    // The mended file says 1, but the user set 1.5 while it was broken, and the user's change
    // wins.
    EXPECT_EQ(stored["ui_zoom_level"], 1.5);
    EXPECT_EQ(stored["active_monitor"], 2);
    EXPECT_EQ(stored["piechart_past_days"], 30);
    EXPECT_EQ(stored["fixed_width"], 1024);
    EXPECT_EQ(under.page.Of("commit", "LoadConfig").back().value["remote_hosts"], stored["remote_hosts"]);
    ASSERT_EQ(unsaved().size(), 1u);
    // The empty object takes the notice off the page.
    EXPECT_EQ(unsaved()[0].value, Json::object()) << "saved again";
    // The hosts that came with the file have to be handed on as well, here as bare addresses, or
    // the job list would stay empty until the next start.
    EXPECT_EQ(under.page.Of("presshosts").at(0).value, Json::array({"127.0.0.2"})) << "its hosts are served";
    EXPECT_EQ(under.page.Of("event", "ConfigReadAgain").size(), 1u);
    // The page has had the shipped language so far, so the file's "de" must be loaded and sent
    // too.
    EXPECT_EQ(under.page.Of("commit", "setLanguage").at(0).value["language"], "Deutsch");
    EXPECT_TRUE(under.page.Messages().empty());

    under.page.Clear();
    under.Call("SetActiveMonitor", "3");
    EXPECT_EQ(folders.StoredConfig()["active_monitor"], 3);
    EXPECT_TRUE(unsaved().empty()) << "the page was told once";
}

// A document that cannot be read is replaced only by the user's choice, and only the bytes
// copied beside it are given up; one mended meanwhile is saved into instead.
TEST_F(AppConfigTest, ReplacingAnUnreadableDocumentKeepsACopyOfWhatItHeldLast) {
    // The file is broken at the start in all rows and may change before the user decides. What
    // counts is its content at that moment, not what was read at the start.
    const struct {
        const char* name;
        std::string before;  // the file as it is when the user chooses to replace it
        bool replaced;
    } cases[] = {
        {"broken as at the start", "{,", true},
        {"broken otherwise since", R"({"remote_hosts": [)", true},
        {"mended since", R"({"remote_hosts": [{"name": "Mended", "ip": "127.0.0.4"}], "language": "en"})", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppFolderFixture folders;
        const auto file = folders.StoredConfigFile();
        std::filesystem::create_directories(file.parent_path());
        WriteFile(file, "{,");
        AppUnderTest under(loop, folders);
        // Written behind the running program's back, so ReplaceConfig can only get the row right
        // by reading the file again.
        WriteFile(file, c.before);
        // The new document names no hosts. A host count of 0 therefore means that it replaced the
        // file, and 1 that it was merged into the mended one; active_monitor is taken in both
        // cases.
        under.Call("ReplaceConfig", R"({"language": "en", "active_monitor": 2})");
        const Json stored = folders.StoredConfig();
        EXPECT_EQ(stored["active_monitor"], 2);
        EXPECT_EQ(stored["remote_hosts"].size(), c.replaced ? 0u : 1u);
        // Collected by the start of the name, as a second copy gets another ending. The second row
        // ends with two different copies; in the first both searches find the same bytes.
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
            if (entry.path().filename().string().starts_with("config-report.json.unreadable"))
                copies.push_back(ReadFile(entry.path()));
        // binary_search needs a sorted range, and a directory is listed in no fixed order.
        std::ranges::sort(copies);
        EXPECT_TRUE(std::ranges::binary_search(copies, std::string("{,")));
        EXPECT_EQ(std::ranges::binary_search(copies, c.before), c.replaced) << "a mended file is no copy";
        EXPECT_TRUE(under.page.Of("commit", "SetConfigUnsaved").empty()) << "nothing left unsaved";
    }
}

// A save that was cut off leaves its temporary file beside the document; one that is being
// written now by another instance of the program is young, and stays.
TEST_F(AppConfigTest, StaleTemporaryFilesBesideTheDocumentAreRemovedAtStart) {
    AppFolderFixture folders;
    const auto folder = folders.StoredConfigFile().parent_path();
    std::filesystem::create_directories(folder);
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    // A file goes only if its name is .tmp-, a number, a dash and a number, and it is old.
    // ".tmp-4242-1" has the name but is young; ".tmp-notes" and ".tmp-4242-x" are old but have
    // another form.
    const struct {
        const char* name;
        bool old;
        bool stays;
    } files[] = {
        {".tmp-4242-0", true, false}, {".tmp-4242-1", false, true},           {".tmp-notes", true, true},
        {".tmp-4242-x", true, true},  {"config-report.json.bak", true, true},
    };
    for (const auto& f : files) {
        WriteFile(folder / f.name, R"({"_id": "config-)");
        // Set after the writing, which would otherwise renew the time.
        if (f.old) std::filesystem::last_write_time(folder / f.name, hourAgo);
    }
    // Right in name and age, so that only its being a folder can save it.
    std::filesystem::create_directories(folder / ".tmp-4243-0");
    std::filesystem::last_write_time(folder / ".tmp-4243-0", hourAgo);

    AppUnderTest under(loop, folders);
    for (const auto& f : files) EXPECT_EQ(std::filesystem::exists(folder / f.name), f.stays) << f.name;
    EXPECT_TRUE(std::filesystem::is_directory(folder / ".tmp-4243-0")) << "a folder is no file of a save";
}

// Forms that earlier versions stored are read as before, without a word: a document in 8-bit
// text and one whose members have other types.
TEST_F(AppConfigTest, OlderAndOddlyTypedDocumentsAreReadMemberByMember) {
    AppFolderFixture folders;
    std::filesystem::create_directories(folders.StoredConfigFile().parent_path());
    // The byte E9 is é in Latin-1 and not valid UTF-8 at this place. It must be read as that
    // letter and kept as the UTF-8 pair C3 A9.
    WriteFile(folders.StoredConfigFile(),
              "{\"language\": \"de\", \"pdf_config\": [{\"name\": \"R\xE9sum\xE9\"}], "
              "\"active_monitor\": \"2\", \"remote_hosts\": {\"ip\": 1}}");
    AppUnderTest under(loop, folders);
    EXPECT_TRUE(under.page.Messages().empty());
    EXPECT_EQ(under.app->Config().language, "de");
    ASSERT_EQ(under.app->Config().pdf_config.size(), 1u);
    EXPECT_EQ(under.app->Config().pdf_config[0].name, "R\xC3\xA9sum\xC3\xA9");
    // The text "2" is not converted to a number: a member of the wrong type falls back to its
    // default, while the others are still read.
    EXPECT_EQ(under.app->Config().active_monitor, 0);
    // That this reaches the file shows the document was not taken for an unreadable one, which
    // would have blocked the save.
    under.Call("PersistJobSorting", R"({"field": "name", "direction": 1})");
    EXPECT_EQ(folders.StoredConfig()["joblist_sorting_field"], "name");
}

// A stored zoom of 1e9 would blank the page before its settings could be reached.
TEST_F(AppConfigTest, UnusableValuesAreBroughtIntoRangeAndThePageIsTold) {
    AppFolderFixture folders;
    std::filesystem::create_directories(folders.StoredConfigFile().parent_path());
    // Two values out of range in different places: a zoom above the upper limit of 5 and a margin
    // below 0.
    WriteFile(folders.StoredConfigFile(),
              R"({"language": "en", "ui_zoom_level": 1e9, "pdf_config": [{"name": "Wide", "margin": -3}]})");
    AppUnderTest under(loop, folders);
    under.Call("BrowserCreated");
    // The zoom is sent as soon as the browser exists, so it has to be corrected by then.
    EXPECT_EQ(under.page.Of("zoom").at(0).value, 5.0);
    under.Call("InitialLoad");
    // The construction comes too early to tell the page; the notice waits for InitialLoad and
    // names both corrections in one event.
    const auto notices = under.page.Of("event", "info_with_title");
    ASSERT_EQ(notices.size(), 1u);
    // The event carries its title and message as JSON text, so it is parsed before the members are
    // compared.
    const Json notice = Json::parse(notices[0].value.get<std::string>());
    EXPECT_EQ(notice["title"], "Settings brought into range");
    EXPECT_EQ(notice["message"],
              "These values could not be used and were replaced: pdf_config[0].margin -3 → 0; "
              "ui_zoom_level 1000000000 → 5");

    under.page.Clear();
    // The same correction applies to a document sent by the page, here at the lower end: 0.000001
    // becomes 0.25, and the notice comes with the save itself.
    under.Call("SaveConfig", R"({"language": "en", "ui_zoom_level": 1e-6})");
    EXPECT_EQ(folders.StoredConfig()["ui_zoom_level"], 0.25);
    const auto saved = under.page.Of("event", "info_with_title");
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_NE(saved[0].value.get<std::string>().find("ui_zoom_level 1e-06 → 0.25"), std::string::npos);
}

// The page's document is not stored as it comes: the unknown member "colour" is dropped, the
// foreign _id is set back to config-report and the empty paper is filled with A4.
TEST_F(AppConfigTest, SavingAPageDocumentReplacesTheRecordAndCommitsIt) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    under.Call("SaveConfig", R"({"_id": "other", "_rev": "9-x", "language": "de", "colour": "red",
                                "pdf_config": [{"name": "N", "paper": ""}],
                                "remote_hosts": [{"name": "P", "ip": "127.0.0.9"}]})");
    ASSERT_EQ(under.page.CommitNames(), (std::vector<std::string>{"LoadConfig"}));
    // Committed and stored document are compared separately because their _rev differs: the page
    // gets "1", the file keeps an empty one.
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

// Covers both ways to fail: a text that cannot be parsed and a store that cannot write. Either way
// the page gets one message and no commit.
TEST_F(AppConfigTest, AFailedSaveShowsItsMessageAndCommitsNothing) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    // Far beyond the limit of 512, so that the parser has to stop at the limit instead of
    // following the nesting down, which could exhaust the stack.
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
        // The deep document asks for "de", so "en" shows that nothing of a refused document was
        // taken over.
        EXPECT_EQ(under.app->Config().language, "en") << "the record is unchanged";
        EXPECT_TRUE(under.page.CommitNames().empty());
    }

    // A store that cannot write: the document's file is a folder.
    std::filesystem::remove(folders.StoredConfigFile());
    // Creating "blocked" inside turns the document's path into a folder that is not empty, so no
    // file can be written or moved there.
    std::filesystem::create_directories(folders.StoredConfigFile() / "blocked");
    under.page.Clear();
    under.Call("PersistJobSorting", R"({"field": "name", "direction": 1})");
    ASSERT_EQ(under.page.Messages().size(), 1u);
    EXPECT_TRUE(under.page.Messages()[0].starts_with("Error saving config: ")) << under.page.Messages()[0];
    // Differs from an unreadable document, where changes are still committed for the running
    // program.
    EXPECT_TRUE(under.page.CommitNames().empty());
}

// Builds the application object by hand so that the page can be attached after the first failure.
TEST_F(AppConfigTest, MessagesBeforeThePageExistsAreShownOnceItIsSet) {
    AppFolderFixture folders;
    RecordingDesktop desktop;
    FakeDialogs dialogs(loop.Context());
    TAppMVReport app("file:///ui/index.html#", folders.Folders(), {loop, dialogs, desktop, {}, {}});
    // No page is set yet, so the message has to be kept by the object.
    app.SaveConfig("{ not json");
    RecordingPage page;
    // Setting the page delivers the kept message, once.
    app.SetChrome(&page);
    ASSERT_EQ(page.Messages().size(), 1u);
    EXPECT_TRUE(page.Messages()[0].starts_with("Error saving config: "));
}

// Goes from a language that loads, through codes and files that are refused, to the use of the
// kept language when printing.
TEST_F(AppConfigTest, LanguagesComeFromTheLanguageFolder) {
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    under.Call("SetLanguage", "de");
    // The choice is saved and committed first, then the texts of the language follow.
    EXPECT_EQ(under.page.CommitNames(), (std::vector<std::string>{"LoadConfig", "setLanguage"}));
    EXPECT_EQ(under.page.Of("commit", "setLanguage").at(0).value["language"], "Deutsch");
    EXPECT_EQ(folders.StoredConfig()["language"], "de");

    struct Case {
        std::string code, reason;
    };
    folders.WriteLanguage("broken", "{ not json");
    // The third code would lead out of the language folder if it were used as a path, so it is
    // refused as a code like the empty one.
    for (const Case& c : {Case{"fr", "missing file"}, Case{"broken", "not JSON"}, Case{"../../etc/x", "not a code"},
                          Case{"", "empty code"}}) {
        under.page.Clear();
        under.app->LoadLanguage(c.code);
        ASSERT_EQ(under.page.Messages().size(), 1u) << c.reason;
        EXPECT_TRUE(under.page.Messages()[0].starts_with("Error loading language: ")) << under.page.Messages()[0];
        EXPECT_TRUE(under.page.CommitNames().empty()) << c.reason;
    }
    // Valid JSON that is no object is no language: refused like a text that is not JSON.
    for (const char* notAnObject : {"null", "[]", R"(["Deutsch"])", "3", R"("Deutsch")", "true"}) {
        // The same file is rewritten in each round, so LoadLanguage must read it anew every time.
        folders.WriteLanguage("odd", notAnObject);
        under.page.Clear();
        under.app->LoadLanguage("odd");
        ASSERT_EQ(under.page.Messages().size(), 1u) << notAnObject;
        // Compared in full, as this message is the program's own and contains no parser text.
        EXPECT_EQ(
            under.page.Messages()[0],
            "Error loading language: " + folders.Folders().LanguageFile("odd").string() + " holds no JSON object");
        EXPECT_TRUE(under.page.CommitNames().empty()) << notAnObject;
    }
    // A refused code is neither kept nor saved.
    under.page.Clear();
    // Leaves out the commit of the configuration too, so the page keeps showing "de" as the chosen
    // language.
    under.Call("SetLanguage", "../de");
    EXPECT_EQ(under.app->Config().language, "de");
    EXPECT_TRUE(under.page.CommitNames().empty());

    // The language kept is still German: printing hands it to the producer.
    under.dialogs.answers.push_back(std::nullopt);
    under.Call("PrintPDF", R"({"job": "job-1", "reportType": "Job report"})");
    // Printing goes on through the loop, so it has to be run until the producer was called, for
    // five seconds at most.
    loop.RunUntil([&] { return under.producer->calls.size() >= 3; }, std::chrono::seconds(5));
    // SetLanguage is expected as the second call, so there must be two before index 1 is read.
    ASSERT_GE(under.producer->calls.size(), 2u);
    EXPECT_EQ(under.producer->calls[1].first, "SetLanguage");
    EXPECT_EQ(under.producer->calls[1].second["language"], "Deutsch");
}

// The page learns the languages it may offer: shipped and added files alike, each by its own
// name; a file that cannot be loaded says why, and a file that names no language is none.
TEST_F(AppConfigTest, ListLanguagesNamesEveryLanguageFileOfTheFolder) {
    // "ja" has a name of its own; "pt-BR" has an empty one and is listed under its code, as are
    // "de" and "en".
    AppFolderFixture folders;
    AppUnderTest under(loop, folders);
    folders.WriteLanguage("ja", R"({"language_name": "日本語", "close": "閉じる"})");
    folders.WriteLanguage("pt-BR", R"({"language_name": "", "close": "Fechar"})");
    folders.WriteLanguage("broken", "{ not json");
    const auto folder = folders.Folders().LanguageFolder();
    // Three entries that must not be listed: a name with a blank is no language code, notes.txt
    // has the wrong ending, and old.json is a folder.
    WriteFile(folder / "read me.json", "{}");
    WriteFile(folder / "notes.txt", "{}");
    std::filesystem::create_directories(folder / "old.json");

    under.Call("ListLanguages");
    ASSERT_EQ(under.page.CommitNames(), (std::vector<std::string>{"SetLanguages"}));
    Json listed = under.page.Of("commit", "SetLanguages").at(0).value;
    // broken, de, en, ja and pt-BR, sorted by code; the file that cannot be loaded is listed with
    // its error instead of a name.
    ASSERT_EQ(listed.size(), 5u) << listed.dump();
    EXPECT_EQ(listed[0]["code"], "broken");
    EXPECT_TRUE(listed[0].value("error", "").starts_with("Error loading language: ")) << listed[0];
    EXPECT_FALSE(listed[0].contains("name"));
    // Removed because its error text was checked above by its start only; the other four can then
    // be compared exactly.
    listed.erase(0);
    EXPECT_EQ(listed, Json::parse(R"([{"code": "de", "name": "de"}, {"code": "en", "name": "en"},
                                      {"code": "ja", "name": "日本語"}, {"code": "pt-BR", "name": "pt-BR"}])"));
    EXPECT_TRUE(under.page.Messages().empty()) << "listing shows no message box";

    // A missing folder must give an empty list, not an error or a missing commit.
    std::filesystem::remove_all(folder);
    under.page.Clear();
    under.Call("ListLanguages");
    EXPECT_EQ(under.page.Of("commit", "SetLanguages").at(0).value, Json::array()) << "no folder, no languages";
}

}  // namespace
}  // namespace mv::test
