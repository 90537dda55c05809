#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace mv::webview {

/// One operation that a page may call by name: without argument or with one text.
struct HostOperation {
    using NoArgument = std::function<void()>;
    using OneText = std::function<void(const std::string& text)>;

    std::string name;
    std::variant<NoArgument, OneText> call;

    bool TakesText() const { return std::holds_alternative<OneText>(call); }
};

/// The operations an object publishes to its page, found by name without regard to case.
class HostOperations {
public:
    void Publish(std::string name, HostOperation::NoArgument operation);
    void Publish(std::string name, HostOperation::OneText operation);

    /// The operation of that name in any letter case, or null.
    const HostOperation* Find(std::string_view name) const;

private:
    std::vector<HostOperation> operations_;
};

/// The object behind a web view whose published operations the page calls
/// (the application object for the main page, the PDF producer for the printing page).
class IHostCallback {
public:
    virtual ~IHostCallback() = default;
    virtual const HostOperations& PublishedOperations() const = 0;
};

}  // namespace mv::webview
