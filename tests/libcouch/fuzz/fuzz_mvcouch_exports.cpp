// Fuzzes MVCouch's exports through what they read from outside: the JSON files of the bulk
// import, the documents handed to the press-connection upgrade and every reply of the local
// server (a scripted server in this process answers each request with the input's reply).
// Input: one byte for the operation, one for the reply status, then the texts separated by NUL:
// the operation's text (file content, document or name), then the reply body; the upgrade
// takes two more documents between them.
#include "MVCouch.h"
#include "MVCouchAPI.h"
#include "detail/Utf16Text.h"
#include "tests/support/FuzzedServer.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using mv::mvcouch::TMVCouchAPI;
using mv::mvcouch::detail::Utf8ToUtf16;

struct Setting {
    mv::test::FuzzedServer server;
    std::filesystem::path folder;

    Setting() {
        char folderTemplate[] = "/tmp/fuzz-mvcouch-XXXXXX";
        folder = mkdtemp(folderTemplate);
        setenv("MORVENA_COUCH_LOCAL_URL", server.Url().c_str(), 1);
        setenv("MORVENA_COUCH_NODE_LOCAL_URL", server.Url().c_str(), 1);
        setenv("MORVENA_COUCH_REPLICATION_PAUSE_MS", "0", 1);
        setenv("MORVENA_COUCH_USER", "admin", 1);
        setenv("MORVENA_COUCH_PASSWORD", "fuzz-s3cret", 1);
    }
};

Setting& TheSetting() {
    static auto* setting = new Setting();
    return *setting;
}

void ImportFile(std::string_view content) {
    const auto file = TheSetting().folder / "docs.json";
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(content.data(), std::streamsize(content.size()));
    const std::u16string folder = Utf8ToUtf16(TheSetting().folder.string());
    const char16_t** files = MVCouch_NewTextList(1);
    files[0] = u"docs.json";
    char16_t* result = nullptr;
    AddOrReplaceDocuments(&result, files, u"imports", folder.c_str(), content.size() % 2, content.size() % 3 == 0);
    MVCouch_FreeTextList(files);
    std::free(result);
}

void Upgrade(std::string_view newDoc, std::string_view rest) {
    const auto [existingDoc, afterExisting] = mv::test::SplitAtNul(rest);
    const auto [configDoc, reply] = mv::test::SplitAtNul(afterExisting);
    TheSetting().server.AnswerWith(200, reply);
    (void)TMVCouchAPI::UpgradePressConnections(std::string(newDoc), std::string(existingDoc), std::string(configDoc));
}

void CallWithText(std::uint8_t operation, std::string_view text) {
    const std::u16string wide = Utf8ToUtf16(text);
    char16_t* result = nullptr;
    switch (operation % 5) {
    case 0:
        ImportFile(text);
        break;
    case 1:
        (void)UpgradePressConnections(wide.c_str());
        break;
    case 2:
        (void)GetSpotByName(std::string(text).c_str());
        break;
    case 3:
        GetActivePressConnectionName(&result);
        break;
    default:
        (void)EnableSingleNode(u"admin", wide.c_str());
        (void)SetRevsLimit(wide.c_str(), 10);
        break;
    }
    std::free(result);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const auto [text, rest] = mv::test::SplitAtNul(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
    if (data[0] == 0xFF) {
        Upgrade(text, rest);
        return 0;
    }
    TheSetting().server.AnswerWith(mv::test::FuzzedStatus(data[1]), rest);
    CallWithText(data[0], text);
    return 0;
}
