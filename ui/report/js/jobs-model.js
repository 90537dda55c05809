// The job list as the page keeps it: rows of every host by host index and job id, changed by
// pages, new/changed rows and deletions; sorting and filtering for the table.

/** The key of a row: host index and job id. */
export function rowKey(row) {
  return `${Number.isInteger(row?.threadId) ? row.threadId : 0}:${row?._id ?? ''}`;
}

/** Adds or replaces rows (a page of the list or new and changed jobs). */
export function applyJobRows(jobs, rows) {
  if (!Array.isArray(rows)) return jobs;
  for (const row of rows) {
    if (!row || typeof row !== 'object' || typeof row._id !== 'string' || row._id === '') continue;
    jobs.set(rowKey(row), row);
  }
  return jobs;
}

/** Removes the jobs with these ids. The report names no host, so the id is removed from every host. */
export function applyDeletedJobs(jobs, ids) {
  if (!Array.isArray(ids)) return jobs;
  const gone = new Set(ids.map(String));
  for (const [key, row] of jobs) {
    if (gone.has(row._id)) jobs.delete(key);
  }
  return jobs;
}

const numericFields = new Set(['s', 'x', 'l', 'r', 'a', 'threadId']);

/** The sort fields of the table and how each row gives its value. */
export const sortFields = ['t', '_id', 'c', 'p', 'i', 's', 'x', 'l', 'r'];

function sortValue(row, field) {
  const value = row?.[field];
  if (numericFields.has(field)) {
    const number = Number(value);
    return Number.isFinite(number) ? number : -Infinity;
  }
  return value === undefined || value === null ? '' : String(value).toLowerCase();
}

/** Rows sorted by one field; direction 1 ascending, -1 descending; ties by time, newest first. */
export function sortRows(rows, field, direction) {
  const sign = direction === 1 ? 1 : -1;
  const key = sortFields.includes(field) ? field : 't';
  return [...rows].sort((left, right) => {
    const a = sortValue(left, key);
    const b = sortValue(right, key);
    if (a < b) return -sign;
    if (a > b) return sign;
    const ta = String(left.t ?? '');
    const tb = String(right.t ?? '');
    return ta < tb ? 1 : ta > tb ? -1 : String(left._id).localeCompare(String(right._id));
  });
}

/** Rows whose id, customer, press or target set holds the text (any case). */
export function filterRows(rows, text, hostIndex = -1) {
  const needle = String(text ?? '').trim().toLowerCase();
  return rows.filter((row) => {
    if (hostIndex >= 0 && row.threadId !== hostIndex) return false;
    if (!needle) return true;
    return ['_id', 'c', 'p', 'i', 'd'].some((field) => String(row[field] ?? '').toLowerCase().includes(needle));
  });
}

/** Colour counts of the daily results of every host: {green: n, yellow: n, ...}. */
export function dailyTotals(dailyByHost) {
  const totals = {};
  for (const report of Object.values(dailyByHost ?? {})) {
    for (const row of Array.isArray(report?.data) ? report.data : []) {
      const value = row?.value;
      if (!value || typeof value !== 'object') continue;
      for (const [member, count] of Object.entries(value)) {
        if (!member.startsWith('total_')) continue;
        const colour = member.slice('total_'.length) || 'none';
        const number = Number(count);
        if (Number.isFinite(number)) totals[colour] = (totals[colour] ?? 0) + number;
      }
    }
  }
  return totals;
}
