/*
 * Converts the configuration record between its JSON document and C++ structs, giving missing or
 * wrongly typed members a fallback instead of failing. MakeNecessaryUpgrades takes a stored
 * document, rewrites an old host list and hands the result to FromJson, which replaces unusable
 * numbers and papers and notes them in the caller's list. ToJson applies the same ranges without
 * noting, so a value that went out of range in memory is still written as a usable one. Members
 * the structs do not hold are dropped on a round trip, except inside disabled_graphs.
 */
#include "app/ReportConfig.h"

#include "app/ConfigValueRanges.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace mv {
namespace {

// A member of the expected JSON type, else nothing: a field without its member keeps its
// empty value.
const ConfigJson* Member(const ConfigJson& json, const char* key) {
    if (!json.is_object()) return nullptr;
    auto found = json.find(key);
    // The pointer refers into `json` and is valid only as long as that value; the callers test the
    // type themselves.
    return found == json.end() ? nullptr : &*found;
}

std::string TextOf(const ConfigJson& json, const char* key) {
    const ConfigJson* value = Member(json, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

bool BooleanOf(const ConfigJson& json, const char* key) {
    const ConfigJson* value = Member(json, key);
    return value && value->is_boolean() && value->get<bool>();
}

double DoubleOf(const ConfigJson& json, const char* key) {
    const ConfigJson* value = Member(json, key);
    // A missing or non-numeric member reads as 0, which the ranges then interpret: a zoom becomes
    // 1, a fixed width stays 0.
    return value && value->is_number() ? value->get<double>() : 0.0;
}

// A number inside the 32-bit range, without its fraction; 0 otherwise.
std::int32_t IntegerOf(const ConfigJson& json, const char* key) {
    const double number = std::trunc(DoubleOf(json, key));
    // NaN makes both comparisons false, so without the isfinite test it would reach the cast,
    // which is undefined for it. 2.9 gives 2, and 3000000000 gives 0.
    if (!std::isfinite(number) || number < std::numeric_limits<std::int32_t>::min() ||
        number > std::numeric_limits<std::int32_t>::max())
        return 0;
    return static_cast<std::int32_t>(number);
}

// A whole number of the member in its usable range (which lies inside the 32-bit range).
std::int32_t UsableIntegerOf(const ConfigJson& json, const char* key, const TNumberRange& range,
                             TConfigCorrections* corrections) {
    // The fraction is cut before the range test, so a day count of 0.5 becomes 0 and then 7, with
    // no correction noted.
    return static_cast<std::int32_t>(UsableNumber(std::trunc(DoubleOf(json, key)), range, key, corrections));
}

template <typename Item, typename Read>
std::vector<Item> ArrayOf(const ConfigJson& json, const char* key, Read read) {
    std::vector<Item> items;
    const ConfigJson* value = Member(json, key);
    if (!value || !value->is_array()) return items;
    for (const auto& element : *value) items.push_back(read(element));
    return items;
}

template <typename Item>
ConfigJson ArrayJson(const std::vector<Item>& items) {
    // Starting from an explicit array makes an empty list come out as [] and not as null.
    ConfigJson array = ConfigJson::array();
    for (const auto& item : items) array.push_back(ToJson(item));
    return array;
}

// The value rules of writing: what reading would make of the value, unnoted.
std::string PaperOrDefault(const std::string& paper) { return UsablePaper(paper, "", nullptr); }
double ZoomOrDefault(double zoom) { return UsableNumber(zoom, kZoomRange, "", nullptr); }
std::int32_t PastDaysOrDefault(std::int32_t days) {
    return static_cast<std::int32_t>(UsableNumber(days, kPastDaysRange, "", nullptr));
}

using SectionField = std::pair<const char*, bool TPDFSections::*>;
// Reading and writing both loop over this table, so a section flag missing from it would be
// neither loaded nor saved. The array size has to grow with each new entry.
constexpr std::array<SectionField, 14> kSectionFields{{
    {"job_details", &TPDFSections::job_details},
    {"printing_conditions", &TPDFSections::printing_conditions},
    {"measurement_numbers", &TPDFSections::measurement_numbers},
    {"summary", &TPDFSections::summary},
    {"dotgain", &TPDFSections::dotgain},
    {"signature", &TPDFSections::signature},
    {"lab_graphs", &TPDFSections::lab_graphs},
    {"tvi_graphs", &TPDFSections::tvi_graphs},
    {"g7_graphs", &TPDFSections::g7_graphs},
    {"ctp_graphs", &TPDFSections::ctp_graphs},
    {"sheet_counter", &TPDFSections::sheet_counter},
    {"deltae_trend", &TPDFSections::deltae_trend},
    {"density_trend", &TPDFSections::density_trend},
    {"g7", &TPDFSections::g7},
}};

TReportInputSource InputSourceFromJson(const ConfigJson& json) {
    return {TextOf(json, "source_type"), TextOf(json, "folder")};
}

// The older layout keeps the hosts as a list of address strings.
bool HostsInOldLayout(const ConfigJson& doc) {
    const ConfigJson* hosts = Member(doc, "remote_hosts");
    // The first element alone decides the layout: a list that starts with an object is taken as
    // the current one, and an empty list needs no rewriting.
    return hosts && hosts->is_array() && !hosts->empty() && hosts->front().is_string();
}

// An element of the old host list as text: a string as it is, anything else as its JSON text.
std::string AddressOf(const ConfigJson& element) {
    // Calling dump on a string would put quotes around the address.
    return element.is_string() ? element.get<std::string>() : element.dump();
}

}  // namespace

// A braced list of pairs that each start with a string becomes a JSON object, not an array.
ConfigJson ToJson(const TReportHost& host) { return {{"name", host.name}, {"ip", host.ip}}; }

ConfigJson ToJson(const TPDFSections& sections) {
    ConfigJson json = ConfigJson::object();
    for (const auto& [key, field] : kSectionFields) json[key] = sections.*field;
    return json;
}

ConfigJson ToJson(const TPDFPrintout& printout) {
    return {{"name", printout.name},
            {"company_name", printout.company_name},
            {"company_logo", printout.company_logo},
            {"print_report", ToJson(printout.print_report)},
            {"sheet_report", ToJson(printout.sheet_report)},
            {"paper", PaperOrDefault(printout.paper)},
            {"margin", UsableNumber(printout.margin, kMarginRange, "", nullptr)}};
}

ConfigJson ToJson(const TReportInputSource& source) {
    return {{"source_type", source.source_type}, {"folder", source.folder}};
}

TReportHost ReportHostFromJson(const ConfigJson& json) { return {TextOf(json, "name"), TextOf(json, "ip")}; }

TPDFSections PDFSectionsFromJson(const ConfigJson& json) {
    TPDFSections sections;
    // Only a JSON boolean counts: a missing member, 1 or the text "true" all read as false.
    for (const auto& [key, field] : kSectionFields) sections.*field = BooleanOf(json, key);
    return sections;
}

TPDFPrintout PDFPrintoutFromJson(const ConfigJson& json, const std::string& field, TConfigCorrections* corrections) {
    TPDFPrintout printout;
    printout.name = TextOf(json, "name");
    printout.company_name = TextOf(json, "company_name");
    printout.company_logo = TextOf(json, "company_logo");
    // A missing report keeps the defaults of TPDFSections, while one that is present but not an
    // object turns every section in the table off.
    if (const ConfigJson* report = Member(json, "print_report")) printout.print_report = PDFSectionsFromJson(*report);
    if (const ConfigJson* report = Member(json, "sheet_report")) printout.sheet_report = PDFSectionsFromJson(*report);
    printout.paper = UsablePaper(TextOf(json, "paper"), field + ".paper", corrections);
    printout.margin = UsableNumber(DoubleOf(json, "margin"), kMarginRange, field + ".margin", corrections);
    return printout;
}

// The empty paper name resolves to A4, and the margin of 0.1 lies within 0 to 50, so a new
// template is written and read back without a correction. Apart from job_details, the sections
// keep their struct defaults.
TPDFPrintout NewPDFTemplate(const std::string& name) {
    TPDFPrintout printout;
    printout.name = name;
    printout.paper = PaperOrDefault("");
    printout.margin = 0.1;
    printout.print_report.job_details = true;
    printout.sheet_report.job_details = true;
    return printout;
}

// Values are corrected in the output only: a zoom of 9 is written as 5 while the member still
// holds 9. SaveIntoUnreadConfig compares and merges settings in this form, so a field left out
// here would also be missed there.
ConfigJson TAppMVReportConfigDoc::ToJson() const {
    return {{"_id", _id},
            {"_rev", _rev},
            {"remote_hosts", ArrayJson(remote_hosts)},
            {"language", language},
            {"pdf_config", ArrayJson(pdf_config)},
            {"joblist_sorting_field", joblist_sorting_field},
            {"joblist_sorting_direction", joblist_sorting_direction},
            {"input_sources", ArrayJson(input_sources)},
            {"default_targetset", default_targetset},
            {"default_spot_targetset", default_spot_targetset},
            {"ui_zoom_level", ZoomOrDefault(ui_zoom_level)},
            {"active_monitor", active_monitor},
            {"startup_watch", startup_watch},
            {"currentjob_name", currentjob_name},
            {"currentjob_host", currentjob_host},
            {"disabled_graphs", disabled_graphs.is_object() ? disabled_graphs : ConfigJson::object()},
            {"piechart_past_days", PastDaysOrDefault(piechart_past_days)},
            {"fixed_width", static_cast<std::int32_t>(UsableNumber(fixed_width, kFixedWidthRange, "", nullptr))},
            {"fixed_height", static_cast<std::int32_t>(UsableNumber(fixed_height, kFixedHeightRange, "", nullptr))}};
}

// Templates are named by their place in the list in a correction.
std::vector<TPDFPrintout> PDFPrintoutsOf(const ConfigJson& json, TConfigCorrections* corrections) {
    std::vector<TPDFPrintout> printouts;
    const ConfigJson* value = Member(json, "pdf_config");
    if (!value || !value->is_array()) return printouts;
    for (const auto& element : *value) {
        // The size before the push is this element's index, so the second template is noted as
        // "pdf_config[1]".
        const std::string field = "pdf_config[" + std::to_string(printouts.size()) + "]";
        printouts.push_back(PDFPrintoutFromJson(element, field, corrections));
    }
    return printouts;
}

// Expects the current layout: host entries that are plain strings would come out with an empty
// name and ip, so a stored document goes through MakeNecessaryUpgrades first.
TAppMVReportConfigDoc TAppMVReportConfigDoc::FromJson(const ConfigJson& json, TConfigCorrections* corrections) {
    TAppMVReportConfigDoc doc;
    doc._id = TextOf(json, "_id");
    doc._rev = TextOf(json, "_rev");
    doc.remote_hosts = ArrayOf<TReportHost>(json, "remote_hosts", ReportHostFromJson);
    doc.language = TextOf(json, "language");
    doc.pdf_config = PDFPrintoutsOf(json, corrections);
    doc.joblist_sorting_field = TextOf(json, "joblist_sorting_field");
    doc.joblist_sorting_direction = IntegerOf(json, "joblist_sorting_direction");
    doc.input_sources = ArrayOf<TReportInputSource>(json, "input_sources", InputSourceFromJson);
    doc.default_targetset = TextOf(json, "default_targetset");
    doc.default_spot_targetset = TextOf(json, "default_spot_targetset");
    doc.ui_zoom_level = UsableNumber(DoubleOf(json, "ui_zoom_level"), kZoomRange, "ui_zoom_level", corrections);
    // No usable range applies here, only the 32-bit limit: a fraction is cut and a number too
    // large becomes 0, without a note.
    doc.active_monitor = IntegerOf(json, "active_monitor");
    doc.startup_watch = BooleanOf(json, "startup_watch");
    doc.currentjob_name = TextOf(json, "currentjob_name");
    doc.currentjob_host = TextOf(json, "currentjob_host");
    // Held as raw JSON, so whatever the object contains survives reading and writing unchanged.
    if (const ConfigJson* graphs = Member(json, "disabled_graphs"); graphs && graphs->is_object())
        doc.disabled_graphs = *graphs;
    // A stored -5 becomes 1 and is noted, whereas a missing member reads as 0 and becomes 7
    // without a note.
    doc.piechart_past_days = UsableIntegerOf(json, "piechart_past_days", kPastDaysRange, corrections);
    doc.fixed_width = UsableIntegerOf(json, "fixed_width", kFixedWidthRange, corrections);
    doc.fixed_height = UsableIntegerOf(json, "fixed_height", kFixedHeightRange, corrections);
    return doc;
}

TAppMVReportConfigDoc TAppMVReportConfigDoc::MakeNecessaryUpgrades(const ConfigJson& initialDoc,
                                                                   TConfigCorrections* corrections) {
    // Working on a copy made through its text leaves the caller's document untouched. dump throws
    // on strings that are not valid UTF-8, which ReadStoredAgain handles like a document that
    // cannot be read.
    ConfigJson doc = ConfigJson::parse(initialDoc.dump());
    if (HostsInOldLayout(doc)) {
        // The old layout has no names, so "press1" becomes an entry with an empty name and the ip
        // "press1". AddressOf reads the element before the assignment overwrites it.
        for (auto& element : doc["remote_hosts"]) element = ConfigJson{{"name", ""}, {"ip", AddressOf(element)}};
    }
    return FromJson(doc, corrections);
}

std::string TAppMVReportConfigDoc::SortingAsJSON() const {
    return ConfigJson{{"field", joblist_sorting_field}, {"direction", joblist_sorting_direction}}.dump();
}

// Applies the range again because the member may have been set since it was read: 0 gives 7 and
// 5000 gives 3650.
std::int32_t TAppMVReportConfigDoc::DailyResultsDays() const { return PastDaysOrDefault(piechart_past_days); }

}  // namespace mv
