// Tables of the job record's value lists, whatever members their rows carry.
import { h } from './dom.js';
import { t } from './i18n.js';
import { text, percent, sharedDigits, isNumber, objectOf, arrayOf } from './format.js';
import { labToCss } from './colour.js';

/** The members of a value flattened into "a", "b.c" → value; arrays of numbers stay whole. */
export function flatten(value, prefix = '', into = {}) {
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    for (const [name, member] of Object.entries(value)) flatten(member, prefix ? `${prefix}.${name}` : name, into);
  } else {
    into[prefix || 'value'] = value;
  }
  return into;
}

function columnsOf(flatRows) {
  const columns = [];
  for (const row of flatRows) for (const name of Object.keys(row)) if (!columns.includes(name)) columns.push(name);
  return columns;
}

function swatchOf(value) {
  const lab = Array.isArray(value?.lab) ? value.lab : ('L' in objectOf(value) ? value : null);
  const css = lab ? labToCss(lab) : null;
  return css ? h('span', { class: 'swatch', style: { background: css } }) : null;
}

// A list of values (an L*a*b* triple) reads from the left in a page of either direction.
function cell(value, digits) {
  const content = Array.isArray(value) ? h('bdi', { dir: 'ltr' }, text(value, digits)) : text(value, digits);
  return h('td', { class: isNumber(value) || (Array.isArray(value) && value.every(isNumber)) ? 'num' : '' }, content);
}

/** Column name -> the decimals its numbers share. */
function digitsOf(flatRows, columns) {
  return Object.fromEntries(columns.map((name) => [name, sharedDigits(flatRows.map((row) => row[name]))]));
}

function heading(name) {
  const tone = name.match(/^tone\.(\d+)$/);
  if (tone) return percent(tone[1]);
  const label = t(`field_${name}`);
  return label === `field_${name}` ? name : label;
}

/** A table of rows {key, value}: one line per key, one column per member of the values. */
export function keyValueTable(rows, { keyLabel = '', emptyText } = {}) {
  const list = arrayOf(rows).filter((row) => row && typeof row === 'object');
  if (list.length === 0) return h('p', { class: 'muted empty-note' }, emptyText ?? t('no_data'));
  const flat = list.map((row) => flatten(row.value));
  const columns = columnsOf(flat);
  const digits = digitsOf(flat, columns);
  return h('table', { class: 'grid compact' },
    h('thead', {}, h('tr', {}, h('th', {}, keyLabel), columns.map((name) => h('th', { class: 'num' }, h('bdi', {}, heading(name)))))),
    h('tbody', {}, list.map((row, i) => h('tr', {},
      h('td', { class: 'key' }, swatchOf(row.value), h('bdi', {}, text(row.key))),
      columns.map((name) => cell(flat[i][name], digits[name]))))));
}

/** A table of objects (each with "name" first when it has one). */
export function objectTable(items, { emptyText } = {}) {
  const list = arrayOf(items).filter((item) => item && typeof item === 'object');
  if (list.length === 0) return h('p', { class: 'muted empty-note' }, emptyText ?? t('no_data'));
  const flat = list.map((item) => flatten(item));
  const columns = columnsOf(flat).filter((name) => name !== 'name');
  const named = list.some((item) => 'name' in item);
  const digits = digitsOf(flat, columns);
  return h('table', { class: 'grid compact' },
    h('thead', {}, h('tr', {}, named ? h('th', {}, t('field_name')) : null, columns.map((name) => h('th', { class: 'num' }, h('bdi', {}, heading(name)))))),
    h('tbody', {}, list.map((item, i) => h('tr', {},
      named ? h('td', { class: 'key' }, swatchOf(item), h('bdi', {}, text(item.name))) : null,
      columns.map((name) => cell(flat[i][name], digits[name]))))));
}

/** Dot gain rows keyed [ink, position]: one line per ink, one column per position. */
export function toneMatrix(rows, tolerance) {
  const list = arrayOf(rows).filter((row) => Array.isArray(row?.key) && row.key.length >= 2);
  if (list.length === 0) return keyValueTable(rows);
  const inks = [];
  const positions = [];
  const cells = new Map();
  for (const row of list) {
    const [ink, position] = row.key;
    if (!inks.includes(ink)) inks.push(ink);
    if (!positions.includes(position)) positions.push(position);
    cells.set(`${ink}|${position}`, objectOf(row.value));
  }
  positions.sort((a, b) => Number(a) - Number(b));
  const digits = sharedDigits([...cells.values()].flatMap((value) => [value.average, value.target]));
  return h('table', { class: 'grid compact' },
    h('thead', {}, h('tr', {}, h('th', {}, t('field_ink')), positions.map((p) => h('th', { class: 'num' }, percent(p))))),
    h('tbody', {}, inks.map((ink) => h('tr', {}, h('td', { class: 'key' }, h('bdi', {}, text(ink))), positions.map((p) => {
      const value = cells.get(`${ink}|${p}`) ?? {};
      const average = value.average;
      const off = isNumber(average) && isNumber(value.target) && isNumber(tolerance) && Math.abs(average - value.target) > tolerance;
      return h('td', { class: `num${off ? ' off' : ''}`, title: isNumber(value.target) ? `${t('field_target')}: ${text(value.target, digits)}` : '' },
        text(average, digits), isNumber(value.target) ? h('span', { class: 'sub' }, ` / ${text(value.target, digits)}`) : null);
    })))));
}

/** Ink targets {ink: target}: one line per ink. */
export function inkTargetTable(targets) {
  // The name and colour id repeat the key; the table shows the targets.
  const rows = Object.entries(objectOf(targets)).map(([key, value]) => {
    const { name, color_id: colourId, ...rest } = objectOf(value);
    return { key, value: Object.keys(rest).length > 0 ? rest : value };
  });
  return keyValueTable(rows, { keyLabel: t('field_ink') });
}
