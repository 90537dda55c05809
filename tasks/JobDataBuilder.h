#pragma once

// How the job loader derives the parts of a job record from the documents it reads.
// Pure functions over JSON; the reading itself is the worker's.

#include "tasks/JobData.h"

#include <cstdint>
#include <string>

namespace mv::jobdata {

/// A member read as an integer: numbers (truncated), Booleans (0/1) and decimal texts; 0 otherwise.
std::int64_t IntegerOf(const CouchJson& value);
/// A member read as text: a string as it is, a number in decimal; "" otherwise.
std::string TextOf(const CouchJson& value);
/// The member `key` of an object, or null when there is none.
const CouchJson& MemberOf(const CouchJson& object, const std::string& key);

/// "%s:sheet_%s" for a sheet side, the job id alone without one.
std::string SnapshotId(const std::string& jobId, const std::string& sheetAndSide);
/// "%s:sheet_%s:scoring_%d".
std::string SheetScoringId(const std::string& jobId, const std::string& sheetAndSide, std::int64_t number);
/// "%s:scoring_%d".
std::string ScoringId(const std::string& jobId, std::int64_t number);

/// A sheet's "number" in decimal followed by its "side" ("1" and "Front" give "1Front").
std::string SheetAndSideOf(const CouchJson& sheet);

/// Fills status, sheetData, report, scoring and press from the job index document; the sheet
/// that matches `sheetAndSide` (the last of several) or, without one, the first sheet counts.
void ApplyIndex(TJobData& data, const CouchJson& index, const std::string& sheetAndSide);

/// True when the record's press has no members (it is then built from the job database).
bool PressMissing(const TJobData& data);
/// {"perfector_position", "name", "sequence"} of a job database's "press" document.
CouchJson PressSummary(const CouchJson& pressDocument);

/// Fills the measurement list and scores, the averages, the ink targets and the tags from the
/// scoring snapshot ({} when the job has none); clears recentMeasurement and sheet.
void ApplySnapshot(TJobData& data, const CouchJson& snapshot);

/// The measurement whose scoring document a load shows: `sheetToLoad`, or when that is 0 the
/// "key" of the last row; 0 (none) for an empty list.
std::int64_t MeasurementToShow(const CouchJson& measurementsList, std::int64_t sheetToLoad);

/// The measurement `step` rows away from the first row whose "key" is `current`; `current`
/// itself when there is no such row or the step leaves the list.
std::int64_t StepTarget(const CouchJson& measurementsList, std::int64_t current, std::int64_t step);

/// The "seq" or "update_seq" of a CouchDB answer as text (CouchDB 2+ gives text, others numbers).
std::string SequenceText(const CouchJson& sequence);

}  // namespace mv::jobdata
