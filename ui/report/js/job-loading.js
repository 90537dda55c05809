// Which job the job view shows: the answer to the page's last LoadJob, never a record of
// another job, and after a failed load the failure of that job. Header, sheets, values and
// the report all come from the one record shown.

/** Whether `record` answers the LoadJob `request` ({thread, name, sheetAndSide}): the same
 *  job and, for a sheet, that sheet. Without a request (the program reloads its last job
 *  before the page asked for one) any record does. */
export function answers(record, request) {
  if (!request) return true;
  if (String(record?.index?._id ?? '') !== String(request.name ?? '')) return false;
  if (!request.sheetAndSide) return true;
  const sheet = record.sheetData;
  // A sheet that the job's index does not list leaves the record without sheet data.
  if (!sheet || typeof sheet !== 'object' || !('number' in sheet)) return true;
  return `${sheet.number}${sheet.side ?? ''}` === request.sheetAndSide;
}

// The report dialog stands over the job shown and goes with it: what it shows (a report made,
// its file) is of that job only.
function clearShownJob(s) {
  s.currentJob = null;
  s.shownJob = null;
  s.selectedMeasurements = new Set();
  if (s.ui.reportDialog) s.ui = { ...s.ui, reportDialog: false };
}

/** Starts opening a job. The view keeps what it shows only while it is of the same job on
 *  the same host (another sheet of it); another job's values never stand beside its name. */
export function startJobLoad(s, request) {
  s.openJob = request;
  s.loadingJob = true;
  s.loadJobStartedAt = performance.now();
  s.jobFailure = null;
  const shown = s.shownJob;
  if (!shown || shown.thread !== request.thread || shown.name !== request.name) clearShownJob(s);
}

/** Shows a job record when it answers the job being opened or shown; answers whether it did. */
export function acceptJobRecord(s, record) {
  if (!answers(record, s.openJob)) return false;
  if (s.currentJob?.index?._id !== record.index?._id) s.selectedMeasurements = new Set();
  s.currentJob = record;
  s.shownJob = s.openJob;
  s.jobFailure = null;
  s.loadingJob = false;
  s.jobUpdatedAt = Date.now();
  return true;
}

/** Shows a measurement's scoring document when it is of the job shown; answers whether it did. */
export function acceptMeasurement(s, scoring) {
  const id = s.currentJob?.index?._id;
  if (!id || !String(scoring?._id ?? '').startsWith(`${id}:`)) return false;
  s.currentJob = { ...s.currentJob, sheet: scoring };
  return true;
}

/** A failure of the job loader: when a job is being opened it is that job's, and its view
 *  shows the failure with `reason`. Answers whether it was. */
export function failJobLoad(s, reason) {
  if (!s.loadingJob || !s.openJob) return false;
  s.loadingJob = false;
  s.jobFailure = { ...s.openJob, reason };
  clearShownJob(s);
  return true;
}
