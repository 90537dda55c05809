/*
 * Builds one merged export document and one log document from the selected measurements of several
 * jobs. Run reads the start parameters, lets ReadJob add ink records to the aggregate job by job,
 * and leaves merging and saving to FinishExport. The members accumulate across jobs and are not
 * reset, so one object serves one run. The client is pointed at its host before the reader is
 * built on it, and reads and writes then go to that same host.
 */
#include "tasks/ParallelExportCTP.h"

#include "foundation/BoundedJson.h"
#include "foundation/TStr.h"
#include "tasks/ExportCTPDocuments.h"
#include "tasks/ExportCTPMembers.h"
#include "tasks/ExportCTPMerge.h"

#include <thread>

namespace mv {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kParametersInvalid = "parameters-invalid";
constexpr const char* kCannotProcessInput = "Cannot process input params";
constexpr const char* kNoMeasurementData =
    "No measurement data was found, check that remote host is a valid MVMove workstation";
constexpr const char* kNoInks = "No inks found or no TVI data available.";
constexpr std::chrono::milliseconds kPauseBeforeExportEnds{15};

/// The measurement numbers of one job of the selection; throws when they are not integers.
std::vector<std::int64_t> MeasurementNumbers(const Json& numbers) {
    std::vector<std::int64_t> result;
    for (const Json& n : numbers) result.push_back(n.get<std::int64_t>());
    return result;
}

/// A selection is an object whose members are arrays of whole numbers.
void CheckSelection(const Json& selection) {
    if (!selection.is_object()) throw std::invalid_argument("the selection is not an object");
    for (const auto& [job, numbers] : selection.items()) {
        if (!numbers.is_array()) throw std::invalid_argument("no measurement array for " + job);
        for (const Json& n : numbers) {
            // Reading a fraction as an integer would silently cut 3.7 down to 3, so it is refused
            // here, before a job is read. A number written as 3.0 is refused too, since the parser
            // keeps it as floating point.
            if (!n.is_number_integer())
                throw std::invalid_argument("a measurement number of " + job + " is no integer");
        }
    }
}

}  // namespace

void TParallelExportCTP::Start() {
    TParallelBase::Start();
    // The destructor runs however Start is left, by a return or an exception. Its order matters:
    // the reader goes first, then comes the pause, and the task is asked to end last.
    struct CleanUpOnExit {
        TParallelExportCTP& worker;
        ~CleanUpOnExit() {
            worker.FReader.reset();
            std::this_thread::sleep_for(kPauseBeforeExportEnds);
            worker.EndTask();
        }
    } cleanUp{*this};
    Run();
}

void TParallelExportCTP::Run() {
    // A missing selection gets its own error; other unusable parameters make ReadInput throw and
    // share the second one.
    if (!CurrentTask()->Param().Has("Raw")) return SetError(kParametersInvalid);
    try {
        FInput = ReadInput();
    } catch (const std::exception&) {
        return SetError(kCannotProcessInput);
    }
    if (!FInput.remoteIP.empty()) FCouch->SetNewCredentials("http://" + FInput.remoteIP + ":5984/", "none", "none");
    FFilter = std::make_unique<TExportCTPFilter>(FInput.autoModeConfig);
    FReader = std::make_unique<TExportCTPJobReader>(*FCouch, *FFilter);
    // A job without a database is passed over. With two jobs selected and one database missing,
    // FJobsFound is 1 and the export goes on with the other; it fails only when the count stays 0.
    for (const auto& [jobDb, numbers] : FInput.selection.items()) {
        if (ReadJob(jobDb, MeasurementNumbers(numbers))) ++FJobsFound;
    }
    if (FJobsFound == 0) return SetError(kNoMeasurementData);
    FinishExport();
}

TParallelExportCTP::TExportInput TParallelExportCTP::ReadInput() const {
    const auto& params = CurrentTask()->Param();
    TExportInput input;
    input.selection = ParseBoundedJson<Json>(params.Text("Raw"));
    CheckSelection(input.selection);
    input.screening = params.Text("Screening");
    params.Boolean("UseRemoteDB");  // required, though it changes nothing
    if (params.Has("IsManual")) input.manual = params.Boolean("IsManual");
    if (params.Has("RemoteIP")) input.remoteIP = params.Text("RemoteIP");
    if (params.Has("AutoConfig")) {
        input.autoModeConfig = ParseBoundedJson<Json>(params.Text("AutoConfig"));
        if (!input.autoModeConfig.is_object()) throw std::invalid_argument("the automatic-mode settings are no object");
    }
    return input;
}

bool TParallelExportCTP::ReadJob(const std::string& jobDb, const std::vector<std::int64_t>& measurements) {
    FFilter->ResetExclusions();
    // Noted before the database is looked for, so the list given to the log also names jobs that
    // were not found.
    FAllJobs.Add(jobDb);
    if (!FCouch->IsDatabaseAvailable(jobDb)) return false;
    // Each job found writes the same header members again, so the last one in the selection
    // decides them.
    SetHeaderFromJob(jobDb);
    FLastPositions = FReader->GetInkPositions(jobDb);
    const Json targets = FReader->GetInkTargets(jobDb);
    for (const auto& [ink, position] : FLastPositions.items()) {
        // Marked before the record is judged: an ink without usable data still appears in the end
        // status, though not in the aggregate.
        FInksSeen[ink] = true;
        Json record = FReader->BuildJobInkRecord(jobDb, ink, position.get<std::int64_t>(), measurements, targets);
        // A record without "avg_tvi" is dropped as well, because the lookup then yields null,
        // which counts as empty.
        if (NumberMember(record, "avg_deltae") > 0 && !record["avg_tvi"].empty()) {
            FAggregate[ink].push_back(std::move(record));
        }
    }
    return true;
}

void TParallelExportCTP::SetHeaderFromJob(const std::string& jobDb) {
    const Json& settings = FInput.autoModeConfig;
    const Json press = FCouch->GetDocument(jobDb, "press");
    const std::string pressSetting = TextMember(settings, "press");
    // A press named in the automatic-mode settings wins over the name in the job's press document;
    // the target set name below follows the same rule.
    FExportDoc["press_name"] = pressSetting.empty() ? TextMember(press, "name") : pressSetting;
    FExportDoc["machine_type"] = TextMember(press, "machine_type");
    const Json targetSet = FCouch->GetDocument(jobDb, "targetset");
    FExportDoc["targetset_name"] = TextMember(targetSet, "name");
    const std::string method = TextMember(targetSet, "gray_setup");
    FExportDoc["method"] = method.empty() ? "TVI" : method;
    if (const std::string targetSetSetting = TextMember(settings, "targetset"); !targetSetSetting.empty()) {
        FExportDoc["targetset_name"] = targetSetSetting;
    }
    FExportDoc["timestamp_export"] = TStr::GetISODate(NowLocal(), false);
    FExportDoc["screening"] = FInput.screening;
    FExportDoc["type"] = "ctp-export";
}

void TParallelExportCTP::FinishExport() {
    // Derived while the document holds just its header, so neither the aggregate nor the merged
    // inks can influence the id.
    FExportDoc["_id"] = ExportDocumentId(FExportDoc);
    FExportDoc["aggregate"] = FAggregate;
    FExportDoc["inks"] = MergeInkAggregates(FAggregate, FUniqueJobs);
    try {
        Json log = BuildExportLogDocument(FExportDoc, FInput.manual, FUniqueJobs, FAllJobs);
        if (!FLastPositions.empty()) FCouch->SaveDocument(kCtpExportDatabase, log);
        // The log has been built with the aggregate by now; the export document is saved without
        // it.
        FExportDoc.erase("aggregate");
        SetData("export_status", "insufficient_data");
        const auto minimum = static_cast<std::int64_t>(NumberMember(FInput.autoModeConfig, "min_measurements"));
        // The comparison is strict: with a minimum of 5, five measurements leave
        // "insufficient_data" and six are exported. A fractional minimum such as 5.9 has been cut
        // to 5.
        if (static_cast<std::int64_t>(FReader->TotalMeasurements().size()) > minimum) {
            SetData("export_status", "data_exported");
            if (!SaveExportDocument()) return SetError(kNoInks);
        }
    } catch (const std::exception& e) {
        SetError(e.what());
    }
    SetData("inks", FInksSeen);
    // After a caught failure this sends nothing, because the error flag is set, so the status text
    // stays the error and does not become "done".
    SetStatus("done");
}

bool TParallelExportCTP::SaveExportDocument() {
    if (FLastPositions.empty() || FExportDoc["inks"].empty()) return false;
    const std::string id = FExportDoc["_id"].get<std::string>();
    // CouchDB rejects a write to an existing document that lacks its current revision, so a
    // repeated export takes the revision over and replaces the earlier document.
    if (FCouch->IsDocumentAvailable(kCtpExportDatabase, id)) {
        FExportDoc["_rev"] = FCouch->GetDocumentRevision(kCtpExportDatabase, id);
    }
    FCouch->SaveDocument(kCtpExportDatabase, FExportDoc);
    return true;
}

}  // namespace mv
