// The printing page's texts and formats: the language object that the host commits
// ("setLanguage") gives the texts and, as "lang_code", the language whose date and number
// formats the report uses. Every number shown or printed is written here, so that a screen or a
// report holds one digit system: the one of the language's locale.
import { writingDirection } from './direction.js';

let language = {};
// Formatters of the language's locale, made once: a report formats thousands of values.
let formatters = new Map();

export function setLanguage(value) {
  language = value && typeof value === 'object' && !Array.isArray(value) ? value : {};
  formatters = new Map();
}

function formatter(key, make) {
  if (!formatters.has(key)) formatters.set(key, make(locale()));
  return formatters.get(key);
}

/** The text of `key`; the key itself when the language lacks it. "{name}" placeholders are filled from `values`. */
export function t(key, values) {
  let text = typeof language[key] === 'string' ? language[key] : key;
  for (const [name, value] of Object.entries(values ?? {})) text = text.split(`{${name}}`).join(String(value));
  return text;
}

/**
 * A sheet and side as the workstation writes it ("1Front") in the words of a language object
 * (its "sheet" and "side_" texts; the printing page's language unless `texts` is given):
 * "Sheet 1 Front". A side the language does not name stays as it came.
 */
export function sheetSide(sheetAndSide, texts = language) {
  const translated = (key) => (typeof texts?.[key] === 'string' ? texts[key] : null);
  const parts = String(sheetAndSide ?? '').match(/^(\d+)(.*)$/);
  if (!parts) return String(sheetAndSide ?? '');
  const [, number, side] = parts;
  const sideText = side ? translated(`side_${side}`) ?? side : '';
  return `${translated('sheet') ?? 'sheet'} ${formatNumber(Number(number))}${sideText ? ` ${sideText}` : ''}`;
}

/** The language code for dates and numbers; undefined (the browser's own) when the language names none. */
export function locale() {
  const code = language.lang_code;
  if (typeof code !== 'string' || code === '') return undefined;
  try {
    return Intl.getCanonicalLocales(code)[0];
  } catch {
    return undefined;
  }
}

/** "rtl" or "ltr": the direction in which the language is written. */
export function direction() {
  return writingDirection(language);
}

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);

/** A number with `digits` decimals in the language's format; '' for a missing value. */
export function formatNumber(value, digits = 0) {
  if (!isNumber(value)) return '';
  return formatter(`number:${digits}`, (code) =>
    new Intl.NumberFormat(code, { minimumFractionDigits: digits, maximumFractionDigits: digits })).format(value);
}

/** A number with `digits` decimals and its sign, "+" too, where it is not zero. */
export function formatSigned(value, digits = 2) {
  if (!isNumber(value)) return '';
  return formatter(`signed:${digits}`, (code) => new Intl.NumberFormat(code,
    { minimumFractionDigits: digits, maximumFractionDigits: digits, signDisplay: 'exceptZero' })).format(value);
}

/** A whole number of at least `width` digits ("05"), without thousands separators. */
export function formatPadded(value, width) {
  if (!isNumber(value)) return '';
  return formatter(`padded:${width}`, (code) =>
    new Intl.NumberFormat(code, { minimumIntegerDigits: width, maximumFractionDigits: 0, useGrouping: false })).format(value);
}

/** A percentage (25 gives "25 %"): the number and the language's percent sign, a
 *  space apart; fractions only where the value has them. A language written right to left
 *  keeps its locale's own form, whose marks hold the number and its sign together in a line
 *  of that direction. */
export function formatPercent(value) {
  if (!isNumber(value)) return '';
  const digits = Number.isInteger(value) ? 0 : 1;
  if (direction() === 'rtl') {
    return formatter(`percent:${digits}`, (code) => new Intl.NumberFormat(code,
      { style: 'percent', minimumFractionDigits: digits, maximumFractionDigits: digits })).format(value / 100);
  }
  const sign = formatter('percent', (code) => new Intl.NumberFormat(code, { style: 'percent' }))
    .formatToParts(1).find((part) => part.type === 'percentSign')?.value ?? '%';
  return `${formatNumber(value, digits)} ${sign}`;
}

function dateOf(value) {
  const date = value instanceof Date ? value : new Date(typeof value === 'string' && value !== '' ? value : NaN);
  return Number.isNaN(date.getTime()) ? null : date;
}

/** A date and time in the language's format, or '' when `value` is no date. */
export function formatDateTime(value) {
  const date = dateOf(value);
  if (!date) return '';
  return formatter('date', (code) => new Intl.DateTimeFormat(code, { dateStyle: 'medium', timeStyle: 'short' })).format(date);
}

/** A time of day with seconds in the language's format, or '' when `value` is no date. */
export function formatTime(value) {
  const date = dateOf(value);
  if (!date) return '';
  return formatter('time', (code) => new Intl.DateTimeFormat(code, { timeStyle: 'medium' })).format(date);
}
