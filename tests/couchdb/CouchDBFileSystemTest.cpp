/*
 * Checks a store that keeps each document as a JSON file named after its id, in one folder per
 * database under a root. Each test works in a temporary folder of its own and compares the store's
 * answers with the files found there. Reading answers an empty object when there is nothing
 * usable, while a save that cannot be done throws and leaves the earlier file as it was.
 * Operations the store does not support, such as deleting or replicating, answer empty values and
 * touch no file.
 */
#include "couchdb/CouchDBFileSystem.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/stat.h>

namespace mv {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

class CouchDBFileSystemTest : public testing::Test {
protected:
    // The order of these members matters: root is built from dir and store from root, and
    // destruction runs backwards, so the store is gone before its temporary folder.
    TempDir dir{"mv-couch-files"};
    fs::path root = dir.Path() / "config";
    TCouchDBFileSystem store{root.string()};

    // Spells out the expected path independently of the store, so a change in its file naming
    // shows up in the tests.
    fs::path DocFile(const std::string& db, const std::string& id) const { return root / db / (id + ".json"); }
};

TEST_F(CouchDBFileSystemTest, CreatesRootWithParentsAndEndsItWithASlash) {
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_EQ(store.Root(), root.string() + "/");
}

TEST_F(CouchDBFileSystemTest, ReadingAMissingDocumentCreatesTheDatabaseFolderAndAnswersEmptyObject) {
    // Asked before the read, because GetDocument creates the database folder and would hide a
    // folder made by this call.
    EXPECT_FALSE(store.IsDocumentAvailable("morvena-central", "config-report"));
    EXPECT_FALSE(fs::exists(root / "morvena-central"));

    EXPECT_EQ(store.GetDocument("morvena-central", "config-report"), CouchJson::object());
    EXPECT_TRUE(fs::is_directory(root / "morvena-central"));
}

TEST_F(CouchDBFileSystemTest, SavesTheDocumentUnchangedAsIndentedUtf8AndReadsItBack) {
    CouchJson doc = CouchJson::parse(R"({"_id":"config-report","_rev":"","language":"de","name":"Grün",
        "_attachments":{"a":{"data":"AA=="}}})");
    const CouchJson original = doc;

    // The answer is "1" although the document's own "_rev" stays empty, both in memory and in the
    // file.
    EXPECT_EQ(store.SaveDocumentRev("morvena-central", doc), "1");

    EXPECT_EQ(doc, original);
    std::string text = ReadFile(DocFile("morvena-central", "config-report"));
    EXPECT_NE(text.find("\n  \"_rev\": \"\""), std::string::npos) << text;
    // rfind with position 0 can match only at the very start, which is where a byte-order mark
    // would stand.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), std::string::npos) << "no byte-order mark";
    EXPECT_TRUE(store.IsDocumentAvailable("morvena-central", "config-report"));
    CouchJson read = store.GetDocument("morvena-central", "config-report");
    EXPECT_EQ(read, original);
    // "_attachments" comes last in the document but first alphabetically, so a JSON type that
    // sorts its members would fail here.
    EXPECT_EQ(read.begin().key(), "_id") << "member order kept";
}

// The configuration document holds the mail account's password.
TEST_F(CouchDBFileSystemTest, DocumentsAndTheirFoldersAreTheAccountsAloneWhateverTheUmask) {
    // A document written before by an older program, readable by every account.
    const fs::path older = DocFile("morvena-central", "older");
    fs::create_directories(older.parent_path());
    WriteFile(older, "{}");
    fs::permissions(older,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const fs::path made = dir.Path() / "fresh" / "config" / "morvena-central";
    {
        // A umask of 0 removes no permission bits, so the narrow permissions checked below must
        // come from the store itself.
        const test::ScopedUmask open(0);
        TCouchDBFileSystem fresh(made.parent_path().string());
        CouchJson doc = {{"_id", "config-report"}, {"smtp_password", "secret"}};
        fresh.SaveDocument("morvena-central", doc);
        CouchJson again = {{"_id", "older"}, {"smtp_password", "secret"}};
        store.SaveDocument("morvena-central", again);
    }
    // Neither of the two folders above the database folder existed before, so the parents created
    // along the way must be closed to others as well.
    for (const fs::path& folder : {made.parent_path().parent_path(), made.parent_path(), made})
        EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
    // The older file began as readable by everyone, so saving over it has to narrow its
    // permissions, not carry them over.
    for (const fs::path& file : {made / "config-report.json", older})
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write) << file;
}

TEST_F(CouchDBFileSystemTest, ADocumentWithoutIdGoesToTheFileNamedDotJson) {
    CouchJson doc = {{"v", 1}};
    EXPECT_EQ(store.SaveDocument("db", doc), CouchJson::object());
    // With no "_id" the id counts as empty, and only the extension remains as the file name.
    EXPECT_TRUE(fs::exists(root / "db" / ".json"));
}

TEST_F(CouchDBFileSystemTest, FilesThatHoldNoJsonObjectReadAsEmptyObject) {
    fs::create_directories(root / "db");
    // Apart from the first, these texts are valid JSON. They are turned down for not being an
    // object, so callers can look up members without checking the type first.
    for (const char* text : {"not json {", "[1, 2]", "[]", "\"text\"", "42", "null"}) {
        WriteFile(DocFile("db", "broken"), text);
        EXPECT_EQ(store.GetDocument("db", "broken"), CouchJson::object()) << text;
    }
}

TEST_F(CouchDBFileSystemTest, SavingOverAReadOnlyFileRaisesAndKeepsIt) {
    CouchJson doc = {{"_id", "doc"}, {"v", 1}};
    store.SaveDocument("db", doc);
    const std::string before = ReadFile(DocFile("db", "doc"));
    // Only the file loses its write permission, the folder stays writable. The save must therefore
    // respect the file's own mode, even where the folder would allow replacing it.
    fs::permissions(DocFile("db", "doc"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    doc["v"] = 2;
    EXPECT_THROW(store.SaveDocument("db", doc), fs::filesystem_error);
    EXPECT_EQ(ReadFile(DocFile("db", "doc")), before);
}

TEST_F(CouchDBFileSystemTest, FilesInTheCodePageReadAsText) {
    fs::create_directories(root / "db");
    // The bytes FC and E9 are "ü" and "é" in a single-byte code page and not valid UTF-8 here.
    // They have to come back as the two-byte forms C3 BC and C3 A9.
    WriteFile(DocFile("db", "legacy"), "{\"name\":\"Gr\xFCn \xE9t\xE9\"}");
    EXPECT_EQ(store.GetDocument("db", "legacy")["name"], "Gr\xC3\xBCn \xC3\xA9t\xC3\xA9");
}

TEST_F(CouchDBFileSystemTest, RefusesNamesThatReachOutsideTheRoot) {
    // The length is given because a string built from the bare literal would end at the NUL and
    // hold just "a".
    const std::string nul("a\0b", 3);
    struct NameCase {
        std::string db, id;
    };
    for (const auto& [db, id] : {NameCase{"..", "escaped"}, NameCase{".", "escaped"}, NameCase{"a/../..", "escaped"},
                                 NameCase{"db", "../escaped"}, NameCase{"db", "sub/escaped"},
                                 NameCase{"db", "..\\escaped"}, NameCase{nul, "x"}, NameCase{"db", nul}}) {
        SCOPED_TRACE(db + " / " + id);
        CouchJson doc = {{"_id", id}, {"v", 1}};
        // Saving raises an error, whereas reading and asking treat the same name as a document
        // that does not exist.
        EXPECT_THROW(store.SaveDocument(db, doc), std::invalid_argument);
        EXPECT_EQ(store.GetDocument(db, id), CouchJson::object());
        EXPECT_FALSE(store.IsDocumentAvailable(db, id));
    }
    // These are the places the names would lead to: database ".." next to the root, "." or the id
    // "../escaped" directly in it.
    EXPECT_FALSE(fs::exists(dir.Path() / "escaped.json"));
    EXPECT_FALSE(fs::exists(root / "escaped.json"));
    // A read normally creates the database folder, so its absence shows that the names are refused
    // before anything is made on disk.
    EXPECT_FALSE(fs::exists(root / "db"));
}

/// Lets writes fail beyond `bytes` (file size limit) while it lives.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The signal's default action ends the process. Once it is ignored, a write past the limit
        // returns an error that the store can report, so this has to come before the limit.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Lowers only the soft limit. An unprivileged process may raise that again up to the hard
        // limit, which the destructor relies on.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit() {
        // The limit goes back before the handler, so the signal is never active while writes are
        // still restricted.
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(CouchDBFileSystemTest, AFailedWriteKeepsThePreviousContent) {
    CouchJson small = {{"_id", "doc"}, {"v", 1}};
    store.SaveDocument("db", small);
    const std::string before = ReadFile(DocFile("db", "doc"));

    CouchJson large = {{"_id", "doc"}, {"text", std::string(4096, 'x')}};
    {
        // 4096 characters of text cannot fit into 1024 bytes, so the write breaks off partway. The
        // block ends the limit before the checks, as it applies to every file the process writes.
        FileSizeLimit limit(1024);
        EXPECT_ANY_THROW(store.SaveDocument("db", large));
    }
    EXPECT_EQ(ReadFile(DocFile("db", "doc")), before);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(root / "db")) ++files;
    // Only the document itself may remain: the count would be 2 if a partly written file were left
    // beside it.
    EXPECT_EQ(files, 1u) << "no temporary file left behind";
}

TEST_F(CouchDBFileSystemTest, OperationsItDoesNotKeepAnswerEmptyValuesAndChangeNothing) {
    CouchJson doc = {{"_id", "d"}, {"v", 1}};
    store.SaveDocument("db", doc);
    CouchJson user = {{"name", "anna"}};

    EXPECT_FALSE(store.DeleteDocument("db", "d", ""));
    EXPECT_EQ(store.GetDocumentRevision("db", "d"), "");
    EXPECT_FALSE(store.CreateDatabase("other"));
    EXPECT_FALSE(store.DeleteDatabase("db"));
    // False even though the folder "db" exists at this point, so this answer says nothing about
    // stored documents.
    EXPECT_FALSE(store.IsDatabaseAvailable("db"));
    EXPECT_FALSE(store.CopyDocument("db", "d", "e"));
    EXPECT_FALSE(store.Replicate("a", "b", false, true, 3));
    EXPECT_TRUE(store.GetAllDocs("db").is_null());
    EXPECT_TRUE(store.GetView("db", "d", "v").is_null());
    EXPECT_TRUE(store.SaveBulk("db", CouchJson::array({doc})).is_null());
    EXPECT_TRUE(store.WatchChangesFeedExtended("db", "0", "normal", "", false, 10).is_null());
    EXPECT_EQ(store.UpdateDocument("db", "d", "u", "d", doc), "");
    store.CreateUser(user);
    store.AddQueryParam("a", "b");
    // The parameter added just before is not remembered.
    EXPECT_EQ(store.GetQueryParams(), "");
    EXPECT_EQ(TCouchDBFileSystem::EncodeURIComponent("a b"), "");
    // The number in front of the dash is not read: the answer is 0, not 3.
    EXPECT_EQ(TCouchDBFileSystem::ReturnNumericRevision("3-abc"), 0);

    // The calls above received these objects and names, so the last checks look for side effects:
    // the user is unchanged, the document is still there, and neither a new database nor a copy
    // has appeared.
    EXPECT_EQ(user, CouchJson({{"name", "anna"}}));
    EXPECT_TRUE(fs::exists(DocFile("db", "d")));
    EXPECT_FALSE(fs::exists(root / "other"));
    EXPECT_FALSE(fs::exists(DocFile("db", "e")));
}

}  // namespace
}  // namespace mv
