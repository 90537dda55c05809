// The sections of a report, in the template's order; each gives blocks to lay out:
// {node} (kept whole) or a table block (split between pages with its head repeated).

import { abPlane, inkColour, lightnessChart, lineChart, rangeBars } from './charts.js';
import { el, labColumn, numberColumn, tableBlock, textColumn } from './elements.js';
import { formatDateTime, formatNumber, formatPercent, formatSigned, sheetSide, t } from './texts.js';

const isNumber = (v) => typeof v === 'number' && Number.isFinite(v);
const num = (v, digits = 2) => (isNumber(v) ? formatNumber(v, digits) : '–');
const signed = (v, digits = 2) => (isNumber(v) ? formatSigned(v, digits) : '–');
const text = (v) => {
  if (v === undefined || v === null || v === '') return '–';
  if (Array.isArray(v)) return v.map((item) => (item && typeof item === 'object' ? item.name ?? item.color_id ?? '' : item)).join(' · ');
  return String(v);
};
/** A whole number, also one given as text (a measurement's key). */
const whole = (v) => {
  const n = typeof v === 'string' && v.trim() !== '' ? Number(v) : v;
  return isNumber(n) ? formatNumber(n) : text(v);
};
// A text of the job's data (a name, a customer, a note): isolated, so that its Latin, digits
// and right-to-left words keep their order in a report of either direction.
const dataText = (v) => (v instanceof Node ? v : el('bdi', {}, text(v)));
const labText = (lab) => (Array.isArray(lab) ? lab.map((v) => num(v, 1)).join(' / ') : '–');
const positions = (inks) => [...new Set(inks.flatMap((ink) => Object.keys(ink.tone)).map(Number))].sort((a, b) => a - b);

function dateTime(value) {
  if (typeof value !== 'string' || value === '') return '–';
  return formatDateTime(value) || value;
}

// Score names of the scoring documents; other names are shown as they are.
function scoreName(name) {
  const names = { total: t('pdf_total'), solids: t('pdf_solids'), overprints: t('pdf_overprints'), tone: t('pdf_tone_values') };
  return names[name] ?? String(name);
}

function swatch(name, lab) {
  return el('span', { class: 'ink' }, el('i', { style: `background:${inkColour(name, lab)}` }), el('bdi', {}, name));
}

function facts(pairs) {
  return el('dl', { class: 'facts' }, pairs.map(([label, value]) => [el('dt', {}, label), el('dd', {}, dataText(value))]));
}

const node = (content) => ({ node: content });
const empty = () => [node(el('p', { class: 'empty' }, t('pdf_no_data')))];
const chartRow = (...charts) => node(el('div', { class: 'chart-row' }, charts));

function jobDetails(m) {
  const pairs = [[t('pdf_job'), m.index.name], [t('pdf_job_id'), m.index._id], [t('pdf_customer'), m.index.customer],
    [t('pdf_operator'), m.jobReport.operator], [t('pdf_started'), dateTime(m.index.production_started_at ?? m.index.timestamp)],
    [t('pdf_last_measurement'), dateTime(m.index.last_measurement_date)]];
  if (m.index.sheetAndSide) pairs.push([t('pdf_sheet_side'), sheetSide(m.index.sheetAndSide)]);
  if (m.sheetReport) pairs.push([t('pdf_measurement'), `${formatNumber(m.sheetNumber)} · ${dateTime(m.sheet.timestamp)}`]);
  if (m.jobReport.notes) pairs.push([t('pdf_notes'), m.jobReport.notes]);
  return [node(facts(pairs))];
}

// The paper's L*a*b* values and its target, read left to right in a report of either direction.
function paperText(m) {
  return el('bdi', { dir: 'ltr' }, `L*a*b* ${labText(m.paper)}`,
    m.paperTarget ? [' (', el('bdi', {}, t('pdf_target')), ` ${labText(m.paperTarget)})`] : null);
}

function printingConditions(m) {
  const perfecting = isNumber(m.press.perfector_position) ? (m.press.perfector_position > 0 ? t('pdf_yes') : t('pdf_no')) : '–';
  return [node(facts([[t('pdf_press'), m.press.name ?? m.index.press], [t('pdf_perfecting'), perfecting],
    [t('pdf_sequence'), m.press.sequence], [t('pdf_targetset'), m.index.targetset], [t('pdf_scoring'), m.scoring.name],
    [t('pdf_paper'), paperText(m)]]))];
}

function measurementNumbers(m) {
  if (!m.measurements.length) return empty();
  return [tableBlock(null, [numberColumn(t('pdf_number')), textColumn(t('pdf_sheet_side')),
    textColumn(t('pdf_time')), numberColumn(t('pdf_score')), textColumn(t('pdf_tags'))],
    m.measurements.map((r) => [whole(r.number), sheetSide(r.sheetAndSide), dateTime(r.time), num(r.score, 1), r.tags ? dataText(r.tags) : '']),
    'measurements')];
}

function summary(m) {
  const blocks = [];
  const scores = m.scores ?? (m.measurements.length ? m.measurements[m.measurements.length - 1].scores : null);
  if (scores && Object.keys(scores).length) {
    blocks.push(node(el('div', { class: 'scores' }, Object.entries(scores).map(([name, score]) =>
      el('div', { class: 'score' }, el('b', {}, num(score, 0)), el('span', {}, scoreName(name)))))));
  }
  if (m.inks.length) {
    const numbers = [t('pdf_density'), t('pdf_target'), t('pdf_deviation')].map(numberColumn);
    blocks.push(tableBlock(null, [textColumn(t('pdf_ink')), ...numbers, labColumn('L*a*b*'),
      ...[t('pdf_delta_e'), t('pdf_delta_e_max')].map(numberColumn)],
      m.inks.map((ink) => [swatch(ink.name, ink.targetLab), num(ink.density), num(ink.densityTarget),
        signed(isNumber(ink.density) && isNumber(ink.densityTarget) ? ink.density - ink.densityTarget : null),
        labText(ink.lab), num(ink.deltaE), num(ink.deltaEMax)])));
  }
  if (m.overprints.length) {
    blocks.push(tableBlock(null, [textColumn(t('pdf_overprint')), labColumn('L*a*b*'), numberColumn(t('pdf_delta_e'))],
      m.overprints.map((o) => [swatch(o.name, o.lab), labText(o.lab), num(o.deltaE)])));
  }
  return blocks.length ? blocks : empty();
}

function dotgain(m) {
  const tones = positions(m.inks);
  if (!tones.length) return empty();
  return [tableBlock(null, [textColumn(t('pdf_ink')),
    ...[...tones.map((p) => formatPercent(p)), ...tones.map((p) => `${t('pdf_target')} ${formatPercent(p)}`)].map(numberColumn)],
    m.inks.map((ink) => [swatch(ink.name, ink.targetLab), ...tones.map((p) => num(ink.tone[p], 1)),
      ...tones.map((p) => num(ink.toneTarget[p], 1))]))];
}

function signature() {
  const line = (label) => el('div', { class: 'signature-line' }, el('span', {}, label));
  return [node(el('div', { class: 'signature' }, el('p', {}, t('pdf_signature_note')),
    el('div', { class: 'signature-lines' }, line(t('pdf_signature_printer')), line(t('pdf_signature_customer')),
      line(t('pdf_signature_date')))))];
}

function labGraphs(m) {
  const inks = m.inks.filter((ink) => ink.lab || ink.targetLab);
  if (!inks.length) return empty();
  const names = { target: t('pdf_target'), measured: t('pdf_measured') };
  const lightness = lightnessChart({ width: 330, height: 313, names,
    inks: inks.map((ink) => ({ ...ink, colour: inkColour(ink.name, ink.targetLab) })) });
  return [chartRow(abPlane({ size: 300, names, inks: [...inks, ...m.overprints.map((o) => ({ name: o.name, lab: o.lab }))] }), lightness)];
}

function toneCurve(ink, positionsOf) {
  return [[0, 0], ...positionsOf.map((p) => [p, ink.tone[p]]), [100, 0]];
}

function tviGraphs(m) {
  const tones = positions(m.inks);
  if (!tones.length) return empty();
  const series = m.inks.flatMap((ink) => {
    const colour = inkColour(ink.name, ink.targetLab);
    return [{ name: ink.name, colour, points: toneCurve(ink, tones) },
      { name: `${ink.name} ${t('pdf_target')}`, colour, dashed: true, hideInLegend: true,
        points: [[0, 0], ...tones.map((p) => [p, ink.toneTarget[p]]), [100, 0]] }];
  });
  return [chartRow(lineChart({ width: 680, height: 240, series, xDomain: [0, 100], xTicks: [0, 25, 50, 75, 100] }))];
}

function processInks(m) {
  const find = (letter) => m.inks.find((ink) => ink.name.toLowerCase().startsWith(letter));
  return { c: find('c'), m: find('m'), y: find('y'), k: find('b') ?? find('k') };
}

function g7Graphs(m) {
  const tones = positions(m.inks);
  const inks = processInks(m);
  if (!tones.length || !inks.k) return empty();
  const printed = (ink) => [[0, 0], ...tones.map((p) => [p, p + (ink?.tone[p] ?? NaN)]), [100, 100]];
  const cmy = ['c', 'm', 'y'].map((key) => inks[key]).filter(Boolean);
  const average = [[0, 0], ...tones.map((p) => [p, p + cmy.reduce((sum, ink) => sum + (ink.tone[p] ?? 0), 0) / (cmy.length || 1)]), [100, 100]];
  return [chartRow(lineChart({ width: 680, height: 240, xDomain: [0, 100], yDomain: [0, 100], xTicks: [0, 25, 50, 75, 100],
    title: t('pdf_gray_balance'),
    series: [{ name: 'CMY', colour: '#7a5c99', points: average }, { name: inks.k.name, colour: inkColour(inks.k.name), points: printed(inks.k) },
      { name: '—', colour: '#bbbbbb', dashed: true, hideInLegend: true, points: [[0, 0], [100, 100]] }] }))];
}

function ctpGraphs(m) {
  const tones = positions(m.inks);
  if (!tones.length) return empty();
  const series = m.inks.map((ink) => ({ name: ink.name, colour: inkColour(ink.name, ink.targetLab),
    points: [[0, 0], ...tones.map((p) => [p, p - ((ink.tone[p] ?? 0) - (ink.toneTarget[p] ?? 0))]), [100, 100]] }));
  series.push({ name: '—', colour: '#bbbbbb', dashed: true, hideInLegend: true, points: [[0, 0], [100, 100]] });
  return [chartRow(lineChart({ width: 680, height: 240, series, xDomain: [0, 100], yDomain: [0, 100], xTicks: [0, 25, 50, 75, 100],
    title: t('pdf_plate_correction') }))];
}

function sheetCounter(m) {
  const perSide = new Map();
  for (const r of m.measurements) perSide.set(r.sheetAndSide, (perSide.get(r.sheetAndSide) ?? 0) + 1);
  const count = (v) => (isNumber(v) ? formatNumber(v) : v);
  const blocks = [node(facts([[t('pdf_sheets_counted'), count(m.index.sheets_counted_total)],
    [t('pdf_scans'), count(m.index.number_of_scans)]]))];
  if (perSide.size) {
    blocks.push(tableBlock(t('pdf_measured_per_side'), [textColumn(t('pdf_sheet_side')), numberColumn(t('pdf_scans'))],
      [...perSide].map(([side, count]) => [side ? sheetSide(side) : '–', formatNumber(count)])));
  }
  return blocks;
}

function deltaETrend(m) {
  const rows = m.measurements.filter((r) => Object.keys(r.scores).length);
  if (rows.length < 1) return empty();
  const names = [...new Set(rows.flatMap((r) => Object.keys(r.scores)))];
  const colours = ['#333333', '#00a0e0', '#e0007a', '#d8a800', '#1e9a4b'];
  const xs = rows.map((r, i) => i + 1);
  return [chartRow(lineChart({ width: 680, height: 220, title: t('pdf_score_trend'), yDomain: [0, 100],
    xDomain: [1, Math.max(2, rows.length)], xTicks: xs.length <= 20 ? xs : undefined,
    series: names.map((name, i) => ({ name: scoreName(name), colour: colours[i % colours.length],
      points: rows.map((r, j) => [j + 1, r.scores[name]]) })) }))];
}

function densityTrend(m) {
  const rows = m.inks.filter((ink) => isNumber(ink.density));
  if (!rows.length) return empty();
  return [node(el('p', { class: 'chart-title' }, t('pdf_density_range'))), chartRow(rangeBars({ width: 680,
    rows: rows.map((ink) => ({ name: ink.name, colour: inkColour(ink.name, ink.targetLab), min: ink.densityMin ?? ink.density,
      value: ink.density, max: ink.densityMax ?? ink.density, target: ink.densityTarget })) }))];
}

function g7(m) {
  const inks = m.inks.filter((ink) => isNumber(ink.tone[50]));
  if (!inks.length) return empty();
  const tolerance = isNumber(m.scoring?.limits?.tone) ? m.scoring.limits.tone : 4;
  return [tableBlock(t('pdf_mid_tone'), [textColumn(t('pdf_ink')),
    ...[t('pdf_tone'), t('pdf_target'), t('pdf_deviation'), t('pdf_tolerance')].map(numberColumn), textColumn(t('pdf_result'))],
    inks.map((ink) => {
      const deviation = isNumber(ink.toneTarget[50]) ? ink.tone[50] - ink.toneTarget[50] : null;
      const pass = deviation === null || Math.abs(deviation) <= tolerance;
      return [swatch(ink.name, ink.targetLab), num(ink.tone[50], 1), num(ink.toneTarget[50], 1), signed(deviation, 1),
        `± ${num(tolerance, 1)}`, el('span', { class: pass ? 'pass' : 'fail' }, pass ? t('pdf_pass') : t('pdf_fail'))];
    }))];
}

// Each section's title and blocks, in the template's order.
const sections = {
  job_details: { title: () => t('pdf_job_details'), blocks: jobDetails },
  printing_conditions: { title: () => t('pdf_printing_conditions'), blocks: printingConditions },
  measurement_numbers: { title: () => t('pdf_measurement_numbers'), blocks: measurementNumbers },
  summary: { title: () => t('pdf_summary'), blocks: summary },
  dotgain: { title: () => t('pdf_dotgain'), blocks: dotgain },
  signature: { title: () => t('pdf_signature'), blocks: signature },
  lab_graphs: { title: () => t('pdf_lab_graphs'), blocks: labGraphs },
  tvi_graphs: { title: () => t('pdf_tvi_graphs'), blocks: tviGraphs },
  g7_graphs: { title: () => t('pdf_g7_graphs'), blocks: g7Graphs },
  ctp_graphs: { title: () => t('pdf_ctp_graphs'), blocks: ctpGraphs },
  sheet_counter: { title: () => t('pdf_sheet_counter'), blocks: sheetCounter },
  deltae_trend: { title: () => t('pdf_deltae_trend'), blocks: deltaETrend },
  density_trend: { title: () => t('pdf_density_trend'), blocks: densityTrend },
  g7: { title: () => t('pdf_g7'), blocks: g7 },
};

export const sectionKeys = Object.keys(sections);

/** The sections switched on in `switches` (a TPDFSections object): [{key, title, blocks}]. */
export function buildSections(model, switches) {
  const on = switches && typeof switches === 'object' ? switches : {};
  return sectionKeys.filter((key) => on[key] === true)
    .map((key) => ({ key, title: sections[key].title(), blocks: sections[key].blocks(model) }));
}
