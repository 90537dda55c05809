#include "tasks/DesignDocuments.h"

#include "foundation/TStr.h"

#include <charconv>

namespace mv {

CouchJson ReadDesignDocument(std::string_view name) { return CouchJson::parse(TStr::ReadTextResource(name)); }

long long DesignVersion(const CouchJson& document, long long fallback) {
    auto found = document.find("version");
    if (found == document.end()) {
        return fallback;
    }
    if (found->is_number_integer()) {
        return found->get<long long>();
    }
    if (!found->is_string()) {
        return fallback;
    }
    const auto& text = found->get_ref<const std::string&>();
    long long value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return fallback;
    }
    return value;
}

void InstallReportDesign(ICouchDB& couch, const std::string& dbName) {
    CouchJson shipped = ReadDesignDocument(kDesignReport);
    const std::string id = shipped.value("_id", std::string());
    if (!couch.IsDocumentAvailable(dbName, id)) {
        couch.SaveDocument(dbName, shipped);
        return;
    }
    const CouchJson stored = couch.GetDocument(dbName, id);
    if (DesignVersion(shipped, 1) > DesignVersion(stored, 0)) {
        shipped["_rev"] = stored.value("_rev", std::string());
        couch.SaveDocument(dbName, shipped);
    }
}

}  // namespace mv
