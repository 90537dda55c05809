/*
 * Loads design documents from resources and keeps the report design of a database current.
 * InstallReportDesign reads the shipped document, and InstallOrKeep then saves it as new, replaces
 * the stored one or keeps that, with DesignVersion deciding between the last two. A kept document
 * must still offer the job list view.
 */
#include "tasks/DesignDocuments.h"

#include "foundation/TStr.h"

#include <charconv>
#include <stdexcept>
#include <string>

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
    // The whole text must be one number: "12" gives 12, while "12a" stops before its end and gives
    // the fallback.
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return fallback;
    }
    return value;
}

namespace {

// The view the job list is read from.
constexpr const char* kReportListView = "joblist";

// A stored document of the same or a later version is kept as another program of the suite left
// it: the job list is read from its view, which must be there.
void RequireJoblistView(const CouchJson& stored) {
    const auto views = stored.find("views");
    if (views == stored.end() || !views->is_object())
        throw std::runtime_error("it has no views (\"views\" is no object)");
    const auto view = views->find(kReportListView);
    const bool hasMap =
        view != views->end() && view->is_object() && view->contains("map") && view->at("map").is_string();
    if (!hasMap)
        throw std::runtime_error(std::string("it has no view \"") + kReportListView + "\" with a map function");
}

void InstallOrKeep(ICouchDB& couch, const std::string& dbName, CouchJson& shipped, const std::string& id) {
    if (!couch.IsDocumentAvailable(dbName, id)) {
        couch.SaveDocument(dbName, shipped);
        return;
    }
    const CouchJson stored = couch.GetDocument(dbName, id);
    // The unequal fallbacks let a shipped document without a version (1) replace a stored one
    // without a version (0). Equal versions keep the stored one.
    if (DesignVersion(shipped, 1) > DesignVersion(stored, 0)) {
        // CouchDB accepts an update only with the current revision of the stored document.
        shipped["_rev"] = stored.value("_rev", std::string());
        couch.SaveDocument(dbName, shipped);
        return;
    }
    RequireJoblistView(stored);
}

}  // namespace

void InstallReportDesign(ICouchDB& couch, const std::string& dbName) {
    CouchJson shipped = ReadDesignDocument(kDesignReport);
    const std::string id = shipped.value("_id", std::string());
    try {
        InstallOrKeep(couch, dbName, shipped, id);
    } catch (const std::exception& e) {
        // Adds the document and the database to the reason, which by itself, as in
        // RequireJoblistView, names neither.
        throw std::runtime_error("the report design document " + id + " of " + dbName + ": " + e.what());
    }
}

}  // namespace mv
