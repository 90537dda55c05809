// The seven exports of libMVCouch.so: each passes its arguments to TMVCouchAPI inside the one
// export frame and hands the answer over in the boundary's form (see include/MVCouch.h).

#include "MVCouch.h"

#include "MVCouchAPI.h"
#include "detail/ErrorAnswer.h"
#include "detail/ExportGuard.h"
#include "detail/ResultTexts.h"
#include "detail/Utf16Text.h"
#include "foundation/AnsiText.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using mv::mvcouch::TMVCouchAPI;
using mv::mvcouch::detail::ErrorAnswer;
using mv::mvcouch::detail::GuardExport;
using mv::mvcouch::detail::HoldSpotAnswer;
using mv::mvcouch::detail::StoreResultText;
using mv::mvcouch::detail::Utf16ToUtf8;

MVCouchBool AsBoolean(bool value) { return value ? 1 : 0; }

/// The texts of a list whose count stands in the 32-bit word before its first pointer.
std::vector<std::string> TextList(const char16_t* const* list) {
    // A null list and a list whose count is zero or negative both give an empty vector, so the
    // operation behind the export sees no difference between them.
    std::vector<std::string> texts;
    if (!list) return texts;
    std::int32_t count = 0;
    // The count is copied byte by byte from the four bytes before the first pointer. For a list of
    // 3 from MVCouch_NewTextList, the block starts with 8 head bytes, the count fills bytes 4 to 7
    // and list points at byte 8.
    std::memcpy(&count, reinterpret_cast<const unsigned char*>(list) - sizeof(count), sizeof(count));
    // The order is kept because it matters later: of two documents with the same "_id",
    // AddOrReplaceDocuments keeps the one read last.
    for (std::int32_t i = 0; i < count; ++i) texts.push_back(Utf16ToUtf8(list[i]));
    return texts;
}

/// Frame of the exports that answer a text in the caller's variable: "error_" + message on failure.
template <class Operation>
void AnswerText(char16_t** result, Operation&& operation) noexcept {
    // operation() finishes before StoreResultText is entered, so the argument texts are converted
    // before the earlier text in the caller's variable is released.
    GuardExport([&] { StoreResultText(result, operation()); },
                [&](const std::string& message) { StoreResultText(result, ErrorAnswer(message)); });
}

/// Frame of the Boolean exports: 0 on failure.
template <class Operation>
MVCouchBool AnswerBoolean(Operation&& operation) noexcept {
    // The operations answer false for their own failures; the second lambda covers what is thrown
    // around them, such as while an argument is converted.
    return GuardExport([&] { return AsBoolean(operation()); }, [](const std::string&) { return MVCouchBool{0}; });
}

}  // namespace

extern "C" {

MVCOUCH_API MVCouchBool SetRevsLimit(const char16_t* dbName, int32_t newLimit) noexcept {
    return AnswerBoolean([&] { return TMVCouchAPI::SetRevsLimit(Utf16ToUtf8(dbName), newLimit); });
}

MVCOUCH_API void GetActivePressConnectionName(char16_t** result) noexcept {
    // AnswerText is not used here because its "error_" text would reach the caller as if it were a
    // connection id.
    GuardExport([&] { StoreResultText(result, TMVCouchAPI::GetActivePressConnectionName()); },
                [&](const std::string&) { StoreResultText(result, {}); });
}

MVCOUCH_API MVCouchBool UpgradePressConnections(const char16_t* newDoc) noexcept {
    // The two empty texts make the operation read the stored layout and the configuration from the
    // server and save the table back. Its JSON answer only counts as empty or not, so 0 means
    // either that nothing was inserted or that a step failed.
    return AnswerBoolean([&] { return !TMVCouchAPI::UpgradePressConnections(Utf16ToUtf8(newDoc), {}, {}).empty(); });
}

MVCOUCH_API MVCouchBool EnableSingleNode(const char16_t* user, const char16_t* password) noexcept {
    return AnswerBoolean([&] { return TMVCouchAPI::EnableSingleNode(Utf16ToUtf8(user), Utf16ToUtf8(password)); });
}

MVCOUCH_API void BringCouchFileTo5984(char16_t** result, const char16_t* fileName, const char16_t* couchDataPath,
                                      MVCouchBool forceOverwrite) noexcept {
    AnswerText(result, [&] {
        return TMVCouchAPI::BringCouchFileTo5984(Utf16ToUtf8(fileName), Utf16ToUtf8(couchDataPath),
                                                 forceOverwrite != 0);
    });
}

MVCOUCH_API void AddOrReplaceDocuments(char16_t** result, const char16_t* const* rawJsonArray, const char16_t* dbName,
                                       const char16_t* tempPath, MVCouchBool fullOverwrite,
                                       MVCouchBool mergeNewFields) noexcept {
    AnswerText(result, [&] {
        return TMVCouchAPI::AddOrReplaceDocuments(TextList(rawJsonArray), Utf16ToUtf8(dbName), Utf16ToUtf8(tempPath),
                                                  fullOverwrite != 0, mergeNewFields != 0);
    });
}

MVCOUCH_API const char* GetSpotByName(const char* spotName) noexcept {
    // A std::string must not be built from a null pointer, hence the "" in its place. The
    // operation's answer is already 8-bit text, while the failure message still has to go through
    // Utf8ToAnsi.
    return GuardExport([&] { return HoldSpotAnswer(TMVCouchAPI::GetSpotByName(spotName ? spotName : "")); },
                       [](const std::string& message) { return HoldSpotAnswer(mv::Utf8ToAnsi(ErrorAnswer(message))); });
}

}  // extern "C"
