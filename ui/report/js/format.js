// Values as the page shows them, in the forms of the language's "lang_code" as the reports
// use them; a missing or odd value never breaks a cell.
import { formatDateTime, formatNumber, formatPadded, formatPercent, formatTime } from '../printout/texts.js';

export function isNumber(value) {
  return typeof value === 'number' && Number.isFinite(value);
}

/** A number with `digits` decimals; "–" when there is none. */
export function number(value, digits = 2) {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return isNumber(n) ? formatNumber(n, digits) : '–';
}

/** A date and time from an ISO text; the text itself when it is none. */
export function dateTime(value) {
  if (typeof value !== 'string' || value === '') return '–';
  return formatDateTime(value) || value;
}

/** The local time of day of a moment in milliseconds, with seconds. */
export function clockTime(ms) {
  if (!isNumber(ms)) return '–';
  return formatTime(new Date(ms));
}

/** A duration in milliseconds as "h:mm". */
export function duration(ms) {
  if (!isNumber(ms) || ms <= 0) return '–';
  const minutes = Math.round(ms / 60000);
  return `${formatPadded(Math.floor(minutes / 60), 1)}:${formatPadded(minutes % 60, 2)}`;
}

/** A percentage (25 for 25 %) as a column head; a position that is no number
 *  stays as it came. */
export function percent(value) {
  const n = typeof value === 'string' && value.trim() !== '' ? Number(value) : value;
  return isNumber(n) ? formatPercent(n) : `${value} %`;
}

/** Any value as a short text; numbers with `digits` decimals when given, else whole numbers
 *  bare and others with two. */
export function text(value, digits) {
  if (value === undefined || value === null || value === '') return '–';
  if (isNumber(value)) return formatNumber(value, digits ?? (Number.isInteger(value) ? 0 : 2));
  if (typeof value === 'boolean') return value ? '✓' : '–';
  if (Array.isArray(value)) return value.map((item) => text(item, digits)).join(' / ');
  if (typeof value === 'object') return Object.entries(value).map(([k, v]) => `${k}: ${text(v)}`).join(', ');
  return String(value);
}

/** The decimals that one column of values shares: two when any of its numbers has a fraction,
 *  so that 1 stands as 1.00 beside 1.80; none for whole numbers only. */
export function sharedDigits(values) {
  const numbers = values.flatMap((value) => (Array.isArray(value) ? value : [value])).filter(isNumber);
  return numbers.some((n) => !Number.isInteger(n)) ? 2 : 0;
}

/** The CSS class of a score colour ("green", "yellow", "red", anything else). */
export function colourClass(colour) {
  const name = String(colour ?? '').toLowerCase();
  return ['green', 'yellow', 'red', 'orange', 'blue'].includes(name) ? `c-${name}` : 'c-none';
}

/** Today minus `days`, as yyyy-mm-dd in local time. */
export function daysAgo(days, now = new Date()) {
  const date = new Date(now.getFullYear(), now.getMonth(), now.getDate() - days);
  const pad = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`;
}

/** JSON text read leniently: the value, or `fallback` when it is not JSON. */
export function parseJson(value, fallback) {
  if (value && typeof value === 'object') return value;
  if (typeof value !== 'string' || value === '') return fallback;
  try {
    return JSON.parse(value);
  } catch {
    return fallback;
  }
}

/** A plain object, whatever came. */
export function objectOf(value) {
  return value && typeof value === 'object' && !Array.isArray(value) ? value : {};
}

/** An array, whatever came. */
export function arrayOf(value) {
  return Array.isArray(value) ? value : [];
}
