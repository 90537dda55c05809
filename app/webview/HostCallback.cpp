/*
 * Keeps the operations a page may call in a list and finds them by a linear search.
 */
#include "app/webview/HostCallback.h"

#include <algorithm>
#include <cctype>

namespace mv::webview {
namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b,
                              [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

}  // namespace

void HostOperations::Publish(std::string name, HostOperation::NoArgument operation) {
    operations_.push_back({std::move(name), std::move(operation)});
}

void HostOperations::Publish(std::string name, HostOperation::OneText operation) {
    operations_.push_back({std::move(name), std::move(operation)});
}

// Of two operations with the same name the first published wins. The pointer leads into the
// vector, so a later Publish can invalidate it; do not keep it.
const HostOperation* HostOperations::Find(std::string_view name) const {
    auto found =
        std::ranges::find_if(operations_, [&](const HostOperation& op) { return SameIgnoringCase(op.name, name); });
    return found == operations_.end() ? nullptr : &*found;
}

}  // namespace mv::webview
