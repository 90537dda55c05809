// Export: the first text followed directly by the second.
#include <string>

#include "Answer.h"
#include "ExportGuard.h"
#include "VerdalDLL.h"

const char* VerdalDLL_StringToString(const char* first, const char* second) noexcept {
    return verdal::AnswerText([&] {
        const std::string_view head = verdal::ArgumentText(first), tail = verdal::ArgumentText(second);
        // Two empty texts answer kStartText rather than an empty string; when just one is empty,
        // the other comes back unchanged.
        if (head.empty() && tail.empty()) return std::string(verdal::kStartText);
        std::string joined;
        joined.reserve(head.size() + tail.size());
        return joined.append(head).append(tail);
    });
}
