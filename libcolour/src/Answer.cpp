/*
 * Writes and recognises the error object with the same head and tail, so both functions must agree
 * on every character.
 */
#include "Answer.h"

namespace verdal {

namespace {
constexpr std::string_view kErrorHead = R"({"type":"error","reason":")";
constexpr std::string_view kErrorTail = R"("})";
}  // namespace

std::string ErrorObject(std::string_view reason) {
    std::string text;
    text.reserve(kErrorHead.size() + reason.size() + kErrorTail.size());
    text.append(kErrorHead).append(reason).append(kErrorTail);
    return text;
}

std::optional<std::string_view> ReasonOfErrorObject(std::string_view text) {
    // The size test rejects {"type":"error","reason":"} where one quote would serve as the end of
    // the head and the start of the tail.
    if (!text.starts_with(kErrorHead) || !text.ends_with(kErrorTail) ||
        text.size() < kErrorHead.size() + kErrorTail.size())
        return std::nullopt;
    return text.substr(kErrorHead.size(), text.size() - kErrorHead.size() - kErrorTail.size());
}

}  // namespace verdal
