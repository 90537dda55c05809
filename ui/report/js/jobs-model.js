// The job list as the page keeps it: rows of every host by host index and job id, changed by
// pages, new/changed rows and deletions; kept sorted as they arrive, so that a page of 250 rows
// costs a merge and not a sort of every row, and filtered through one search text per row.
// Texts sort in the page language's order and are searched in one form of width, case, accents
// and letter forms (text-fold.js), both prepared once per row as it arrives.
import { CollationRanks } from './collation.js';
import { folded } from './text-fold.js';

/** The key of a row: host index and job id. */
export function rowKey(row) {
  return `${hostOf(row)}:${row?._id ?? ''}`;
}

function hostOf(row) {
  return Number.isInteger(row?.threadId) ? row.threadId : 0;
}

const numericFields = new Set(['s', 'x', 'l', 'r', 'a', 'threadId']);
// Texts sorted in the language's order; the time ('t') sorts as it is written.
const collatedFields = ['_id', 'c', 'p', 'i'];
const searchFields = ['_id', 'c', 'p', 'i', 'd'];
// Joins the searched fields so that one includes() looks at all of them; a typed text never
// holds it, so no match can span two fields.
const SEARCH_SEPARATOR = '\u0000';

/** The sort fields of the table and how each row gives its value. */
export const sortFields = ['t', '_id', 'c', 'p', 'i', 's', 'x', 'l', 'r'];

function textOf(row, field) {
  const value = row?.[field];
  return value === undefined || value === null ? '' : String(value);
}

// The places of a row's texts in the language's order, one per collated field: kept with the
// row, so that a sort looks none up.
function placesOf(row, ranks) {
  return collatedFields.map((field) => ranks.get(field).placeOf(textOf(row, field)));
}

// A number, a text's place in the language's order, or a time as written.
function sortValue(entry, field) {
  if (numericFields.has(field)) {
    const number = Number(entry.row?.[field]);
    return Number.isFinite(number) ? number : -Infinity;
  }
  const collated = collatedFields.indexOf(field);
  return collated >= 0 ? entry.places[collated] : textOf(entry.row, field);
}

function searchText(row) {
  return folded(searchFields.map((field) => textOf(row, field)).join(SEARCH_SEPARATOR));
}

function searchNeedle(text) {
  return folded(text).trim();
}

function collationRanks(locale) {
  return new Map(collatedFields.map((field) => [field, new CollationRanks(locale)]));
}

function normalisedSorting(field, direction) {
  return { field: sortFields.includes(field) ? field : 't', sign: direction === 1 ? 1 : -1 };
}

// Ties by time, newest first, then by id; host and id code units make the order total, so that
// a row's place can be found again by binary search.
function entryOrder(sign, collated) {
  const byValue = valueOrder(sign, collated);
  return (left, right) => byValue(left, right) || tieOrder(left, right);
}

// Collated values are places whose ranks give the order.
function valueOrder(sign, collated) {
  if (collated) return (left, right) => (left.value.rank - right.value.rank) * sign;
  return (left, right) => (left.value < right.value ? -sign : left.value > right.value ? sign : 0);
}

function tieOrder(left, right) {
  if (left.time < right.time) return 1;
  if (left.time > right.time) return -1;
  const byLocale = left.id.localeCompare(right.id);
  if (byLocale !== 0) return byLocale;
  if (left.host !== right.host) return left.host - right.host;
  return left.id < right.id ? -1 : left.id > right.id ? 1 : 0;
}

/** Rows sorted by one field in the order of language `locale`; direction 1 ascending, -1
 *  descending; ties by time, newest first. */
export function sortRows(rows, field, direction, locale) {
  const list = new JobList();
  list.setCollation(locale);
  list.setSorting(field, direction);
  list.apply(rows);
  return list.sorted.map((entry) => entry.row);
}

/** Rows whose id, customer, press, target set or database holds the text (any width, case or accents). */
export function filterRows(rows, text, hostIndex = -1) {
  const needle = searchNeedle(text);
  return rows.filter((row) => (hostIndex < 0 || row.threadId === hostIndex) && (!needle || searchText(row).includes(needle)));
}

/** Every job row of the page, sorted for the table. */
export class JobList {
  constructor() {
    this.entries = new Map();   // row key -> entry
    this.sorted = [];           // entries in table order
    this.byTies = [];           // entries in the order of ties (newest first, then by id)
    this.hostCounts = new Map();
    this.sorting = normalisedSorting('t', -1);
    this.order = entryOrder(this.sorting.sign, false);
    this.locale = undefined;
    this.ranks = collationRanks(this.locale);   // field -> places of its texts
    this.version = 0;
    this.views = { version: -1, host: -1, byText: new Map() };   // search results of one version
  }

  get size() { return this.entries.size; }

  /** Rows listed of host `index`. */
  countOf(index) { return this.hostCounts.get(index) ?? 0; }

  setSorting(field, direction) {
    const sorting = normalisedSorting(field, direction);
    if (sorting.field === this.sorting.field && sorting.sign === this.sorting.sign) return;
    this.sorting = sorting;
    this.resort();
  }

  /** Sorts texts in the order of language `locale` (a language code; undefined: the browser's). */
  setCollation(locale) {
    if (locale === this.locale) return;
    this.locale = locale;
    this.ranks = collationRanks(locale);
    this.placeTexts(this.byTies.map((entry) => entry.row));
    for (const entry of this.byTies) entry.places = placesOf(entry.row, this.ranks);
    this.resort();
  }

  resort() {
    const { field, sign } = this.sorting;
    const collated = collatedFields.includes(field);
    this.order = entryOrder(sign, collated);
    for (const entry of this.byTies) entry.value = sortValue(entry, field);
    // A stable sort by value alone keeps the order of ties: the table's order, at a fraction
    // of the comparisons' cost.
    this.sorted = this.byTies.slice().sort(valueOrder(sign, collated));
    this.version += 1;
  }

  placeTexts(rows) {
    for (const [field, collation] of this.ranks) collation.add(rows.map((row) => textOf(row, field)));
  }

  /** Adds or replaces rows (a page of the list or new and changed jobs). */
  apply(rows) {
    if (!Array.isArray(rows)) return;
    const accepted = rows.filter((row) => row && typeof row === 'object' && typeof row._id === 'string' && row._id !== '');
    this.placeTexts(accepted);
    const added = new Map();
    for (const row of accepted) {
      const key = rowKey(row);
      const known = this.entries.get(key);
      if (known) this.unlist(known, !added.delete(key));
      const entry = {
        key, row, host: hostOf(row), id: row._id, time: String(row.t ?? ''),
        places: placesOf(row, this.ranks), value: null, search: searchText(row),
      };
      entry.value = sortValue(entry, this.sorting.field);
      this.entries.set(key, entry);
      this.hostCounts.set(entry.host, this.countOf(entry.host) + 1);
      added.set(key, entry);
    }
    if (added.size === 0) return;
    const batch = [...added.values()];
    this.byTies = mergeSorted(this.byTies, batch.slice().sort(tieOrder), tieOrder);
    this.sorted = mergeSorted(this.sorted, batch.sort(this.order), this.order);
    this.version += 1;
  }

  /** Removes the jobs with these ids from host `hostIndex`. */
  remove(ids, hostIndex) {
    if (!Array.isArray(ids)) return;
    let removed = false;
    for (const id of ids) {
      const entry = this.entries.get(`${hostIndex}:${String(id)}`);
      if (!entry) continue;
      this.unlist(entry);
      removed = true;
    }
    if (removed) this.version += 1;
  }

  /** Removes every row of host `hostIndex`. */
  removeHost(hostIndex) {
    const kept = this.sorted.filter((entry) => entry.host !== hostIndex);
    if (kept.length === this.sorted.length) return;
    for (const entry of this.sorted) if (entry.host === hostIndex) this.entries.delete(entry.key);
    this.hostCounts.delete(hostIndex);
    this.sorted = kept;
    this.byTies = this.byTies.filter((entry) => entry.host !== hostIndex);
    this.version += 1;
  }

  clear() {
    this.entries.clear();
    this.ranks = collationRanks(this.locale);
    this.hostCounts.clear();
    this.sorted = [];
    this.byTies = [];
    this.version += 1;
  }

  /** The rows shown for a search text and a host (-1: every host), in table order, as entries
   *  ({row, ...}): the table takes the rows of one page only. */
  view(text, hostIndex = -1) {
    const needle = searchNeedle(text);
    if (this.views.version !== this.version || this.views.host !== hostIndex) {
      this.views = { version: this.version, host: hostIndex, byText: new Map() };
    }
    const { byText } = this.views;
    const entries = byText.get(needle) ?? this.filtered(needle, hostIndex, byText);
    byText.set(needle, entries);
    // Kept: the results of the texts within this one, which a shorter search goes back to.
    for (const known of byText.keys()) if (!needle.includes(known)) byText.delete(known);
    return entries;
  }

  // A row that holds a text holds every text within it: the fewest rows of such a text suffice.
  filtered(needle, hostIndex, byText) {
    let from = this.sorted;
    for (const [known, entries] of byText) if (needle.includes(known) && entries.length < from.length) from = entries;
    if (!needle && hostIndex < 0) return from;
    const kept = from.filter((entry) => (hostIndex < 0 || entry.host === hostIndex) && entry.search.includes(needle));
    // The same rows as an array already kept: one copy less of the whole list.
    return kept.length === from.length ? from : kept;
  }

  /** Forgets a row; `listed`: it is in the sorted rows (not only in the batch being added). */
  unlist(entry, listed = true) {
    this.entries.delete(entry.key);
    this.hostCounts.set(entry.host, this.countOf(entry.host) - 1);
    if (!listed) return;
    removeSorted(this.sorted, entry, this.order);
    removeSorted(this.byTies, entry, tieOrder);
  }
}

function removeSorted(sorted, entry, order) {
  const at = lowerBound(sorted, entry, order);
  if (sorted[at] === entry) sorted.splice(at, 1);
}

function lowerBound(sorted, entry, order) {
  let low = 0;
  let high = sorted.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (order(sorted[middle], entry) < 0) low = middle + 1;
    else high = middle;
  }
  return low;
}

function mergeSorted(left, right, order) {
  if (left.length === 0) return right;
  if (order(left[left.length - 1], right[0]) <= 0) {
    for (const entry of right) left.push(entry);
    return left;
  }
  const merged = new Array(left.length + right.length);
  let i = 0;
  let j = 0;
  let k = 0;
  while (i < left.length && j < right.length) merged[k++] = order(left[i], right[j]) <= 0 ? left[i++] : right[j++];
  while (i < left.length) merged[k++] = left[i++];
  while (j < right.length) merged[k++] = right[j++];
  return merged;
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
