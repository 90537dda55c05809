#pragma once

// The configuration document of the report program ("config-report" of "morvena-central")
// as a record, with the value rules of its JSON form.

#include "app/ConfigValueRanges.h"
#include "tasks/ReportHost.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace mv {

using ConfigJson = nlohmann::ordered_json;

/// The sections of one kind of report, in their stored order.
struct TPDFSections {
    bool job_details = false;
    bool printing_conditions = false;
    bool measurement_numbers = false;
    bool summary = false;
    bool dotgain = false;
    bool signature = false;
    bool lab_graphs = false;
    bool tvi_graphs = false;
    bool g7_graphs = false;
    bool ctp_graphs = false;
    bool sheet_counter = false;
    bool deltae_trend = false;
    bool density_trend = false;
    bool g7 = false;
};

/// One PDF report template.
struct TPDFPrintout {
    std::string name;
    std::string company_name;
    std::string company_logo;  // path of an image file
    TPDFSections print_report;
    TPDFSections sheet_report;
    std::string paper;  // "A4", "A3" or "Letter"; empty or another name reads and writes as "A4"
    double margin = 0;  // millimetres, 0 to 50
};

struct TReportInputSource {
    std::string source_type;
    std::string folder;
};

/// The configuration document. JSON keys are the field names, in this order.
struct TAppMVReportConfigDoc {
    std::string _id;
    std::string _rev;
    std::vector<TReportHost> remote_hosts;
    std::string language;
    std::vector<TPDFPrintout> pdf_config;
    std::string joblist_sorting_field;
    std::int32_t joblist_sorting_direction = 0;
    std::vector<TReportInputSource> input_sources;
    std::string default_targetset;
    std::string default_spot_targetset;
    double ui_zoom_level = 0;  // 0 reads and writes as 1; usable from 0.25 to 5
    std::int32_t active_monitor = 0;
    bool startup_watch = false;
    std::string currentjob_name;
    std::string currentjob_host;
    ConfigJson disabled_graphs;           // null: no object
    std::int32_t piechart_past_days = 0;  // 0 reads and writes as 7; usable from 1 to 3650
    std::int32_t fixed_width = 0;         // 0: not fixed; else 320 to 7680
    std::int32_t fixed_height = 0;        // 0: not fixed; else 240 to 4320

    /// Every field in order, with the replacements of empty paper, zoom 0 and day count 0.
    ConfigJson ToJson() const;
    /// Reads the fields by name: members that are no field are dropped, a missing member or
    /// one of another JSON type leaves the field empty; the same replacements as ToJson. A value
    /// outside its usable range (ConfigValueRanges.h) is replaced and noted in `corrections`.
    static TAppMVReportConfigDoc FromJson(const ConfigJson& json, TConfigCorrections* corrections = nullptr);
    /// Reads a document of an older layout too: a host list of plain address strings (told by
    /// its first element) becomes hosts with an empty name. The document itself is not changed.
    static TAppMVReportConfigDoc MakeNecessaryUpgrades(const ConfigJson& initialDoc,
                                                       TConfigCorrections* corrections = nullptr);

    /// {"field": joblist_sorting_field, "direction": joblist_sorting_direction} as JSON text.
    std::string SortingAsJSON() const;
    /// The days back from today that the daily results cover (piechart_past_days, 0 read as 7).
    std::int32_t DailyResultsDays() const;
};

ConfigJson ToJson(const TReportHost& host);
ConfigJson ToJson(const TPDFSections& sections);
ConfigJson ToJson(const TPDFPrintout& printout);
ConfigJson ToJson(const TReportInputSource& source);

TReportHost ReportHostFromJson(const ConfigJson& json);
TPDFSections PDFSectionsFromJson(const ConfigJson& json);
/// A template; `field` names it in a correction ("pdf_config[0]").
TPDFPrintout PDFPrintoutFromJson(const ConfigJson& json, const std::string& field = "pdf_config[]",
                                 TConfigCorrections* corrections = nullptr);

/// The template that AddNewPDF appends: A4, margin 0.1, job details in both reports.
TPDFPrintout NewPDFTemplate(const std::string& name);

}  // namespace mv
