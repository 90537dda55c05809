#pragma once

#include "tasks/ExportCTPFilter.h"
#include "tasks/ExportCTPJobList.h"
#include "tasks/ExportCTPJobReader.h"
#include "tasks/ParallelBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv {

/// The CTP export: averages of selected measurements of one or more jobs for the process inks
/// (colour difference and density of the solids, their L*a*b*, the printed tone value per
/// tone-value position), merged across the jobs into an export document and a log document in
/// "morvena-ctp-export". One run per task; its end status gains "export_status" and "inks".
///
/// Start parameters: "Raw" (text, required: job database name -> array of measurement
/// numbers), "Screening" (text, required), "UseRemoteDB" (Boolean, required, no effect),
/// "IsManual" (Boolean), "RemoteIP" (text: the press workstation to read and write),
/// "AutoConfig" (text: a JSON object {"press", "targetset", "min_measurements", "deltaE",
/// "density"} that switches the tolerance filter on).
class TParallelExportCTP : public TParallelBase {
public:
    using Json = nlohmann::ordered_json;

    void Start() override;

private:
    /// The selection and settings of the start parameters.
    struct TExportInput {
        Json selection;
        std::string screening;
        bool manual = false;
        std::string remoteIP;
        Json autoModeConfig = Json::object();
    };

    void Run();
    TExportInput ReadInput() const;
    /// Reads job `jobDb` into the export document's header and the aggregate; false when the
    /// job database does not exist.
    bool ReadJob(const std::string& jobDb, const std::vector<std::int64_t>& measurements);
    void SetHeaderFromJob(const std::string& jobDb);
    /// Merges, writes the log and export documents and sets the end status.
    void FinishExport();
    /// Writes the export document when there are positions and merged inks; false otherwise.
    bool SaveExportDocument();

    TExportInput FInput;
    std::unique_ptr<TExportCTPFilter> FFilter;
    std::unique_ptr<TExportCTPJobReader> FReader;
    TExportCTPJobList FUniqueJobs;
    TExportCTPJobList FAllJobs;
    Json FExportDoc = Json::object();
    Json FAggregate = Json::object();
    Json FInksSeen = Json::object();
    Json FLastPositions = Json::object();
    int FJobsFound = 0;
};

}  // namespace mv
