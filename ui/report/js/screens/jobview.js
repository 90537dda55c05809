// One opened job: its sheets, measurements with scores, the shown measurement, the averaged
// values of its scoring snapshot, live updates, report and CTP export.
import { h, replace, renderWhenContentChanged, patchChildren } from '../dom.js';
import { t, sheetSide } from '../i18n.js';
import { state as store, update } from '../store.js';
import { scoreBars } from '../charts.js';
import { dateTime, clockTime, text, colourClass, objectOf, arrayOf, isNumber } from '../format.js';
import { keyValueTable, objectTable, toneMatrix, inkTargetTable } from '../tables.js';
import * as actions from '../actions.js';
import { openReportDialog } from './report-dialog.js';
import { hostsWithStatus } from '../reports.js';

function measurementScore(row, scores) {
  if (isNumber(row?.value?.score)) return row.value.score;
  const total = arrayOf(scores).find((entry) => entry?.name === 'total');
  return isNumber(total?.score) ? total.score : null;
}

/** The number of the measurement shown: that of the record's scoring document, else the newest. */
export function shownMeasurement(record) {
  const number = Number(record?.sheet?.number);
  if (Number.isInteger(number) && number > 0) return number;
  const list = arrayOf(record?.measurementsList);
  const last = Number(list[list.length - 1]?.key);
  return Number.isInteger(last) ? last : 0;
}

/** The CTP export selection: {job database: [measurement numbers]}. */
export function exportSelection(record, selected) {
  const dbName = record?.index?.db_name;
  if (!dbName || selected.size === 0) return null;
  return { [dbName]: [...selected].map(Number).sort((a, b) => a - b) };
}

// A fact's value is isolated: a job's texts keep their order in a page of either direction.
const fact = (label, value) => h('div', { class: 'fact' }, h('span', { class: 'label' }, t(label)), h('span', {}, h('bdi', {}, text(value))));
const sideText = (sheetAndSide) => (sheetAndSide ? sheetSide(sheetAndSide) : '–');

function setScore(element, value, colour, big = true) {
  element.className = `score${big ? ' big' : ''} ${colourClass(colour)}`;
  element.textContent = isNumber(value) ? text(Math.round(value)) : '–';
}

/** The job's title row and facts; the buttons stay, their state follows the store. */
function header() {
  const titleText = h('bdi');
  const title = h('h2', {}, titleText);
  const score = h('span');
  const updated = h('span');
  const live = h('span', { class: 'live', title: t('live_hint') }, h('span', { class: 'pulse' }), t('live'), updated);
  const exportButton = h('button', { title: t('ctp_hint'), onclick: () => {
    const selection = exportSelection(store.currentJob, store.selectedMeasurements);
    if (selection) actions.exportTVI(selection);
  } });
  const facts = h('div', { class: 'facts' });
  const renderFacts = renderWhenContentChanged(facts, () => {
    const record = store.currentJob;
    const index = objectOf(record.index);
    return [fact('col_job', index._id), fact('col_customer', index.customer), fact('col_press', objectOf(record.press).name || index.press),
      fact('col_targetset', index.targetset), fact('col_date', dateTime(index.timestamp)),
      fact('measurements', arrayOf(record.measurementsList).length), fact('sheets_counted', index.sheets_counted_total)];
  });
  const root = h('div', { class: 'card job-header' },
    h('div', { class: 'job-title' }, title, score,
      live,
      h('span', { class: 'grow' }),
      h('button', { class: 'primary', onclick: () => openReportDialog() }, t('create_report')),
      exportButton),
    facts);
  const patch = (state, record) => {
    const index = objectOf(record.index);
    titleText.textContent = index.name || index._id || t('job');
    setScore(score, index.current_scoring, index.current_scoring_color);
    updated.textContent = state.jobUpdatedAt ? ` · ${t('updated_at', { time: clockTime(state.jobUpdatedAt) })}` : '';
    // The job follows its press only while the press answers.
    live.hidden = hostsWithStatus(state)[state.openJob?.thread]?.state !== 'up';
    exportButton.disabled = !exportSelection(record, state.selectedMeasurements);
    exportButton.textContent = t('export_ctp', { count: text(state.selectedMeasurements.size) });
    const press = objectOf(record.press);
    renderFacts([index, press.name, arrayOf(record.measurementsList).length]);
  };
  return { root, patch };
}

/** The sheets of the job shown, as its own record lists them; the one being opened is marked. */
function sheetChooser(state, record) {
  const shown = state.shownJob ?? {};
  const current = state.openJob?.name === record.index?._id ? state.openJob.sheetAndSide ?? '' : shown.sheetAndSide ?? '';
  const chip = (label, sheetAndSide) => h('button', {
    class: `chip${current === sheetAndSide ? ' active' : ''}`,
    onclick: () => actions.loadJob(shown.thread ?? 0, record.index?._id, sheetAndSide),
  }, label);
  const sheets = arrayOf(record.index?.sheets).filter((sheet) => sheet && typeof sheet === 'object');
  return [h('span', { class: 'label' }, t('sheets')),
    chip(t('whole_job'), ''),
    sheets.map((sheet) => chip(sheetSide(`${sheet.number ?? ''}${sheet.side ?? ''}`), `${sheet.number ?? ''}${sheet.side ?? ''}`))];
}

function toggleMeasurement(number, on) {
  update((s) => {
    const next = new Set(s.selectedMeasurements);
    if (on) next.add(number); else next.delete(number);
    s.selectedMeasurements = next;
  });
}

function measurementRow(row, score, tags, shown, selected) {
  const number = Number(row.key);
  return h('tr', { class: number === shown ? 'open' : '', 'data-measurement': String(number),
    onclick: (event) => { if (!event.target.closest('input')) actions.loadMeasurementAround(number, 0); } },
  h('td', { class: 'check' }, h('input', { type: 'checkbox', checked: selected, onchange: (event) => toggleMeasurement(number, event.target.checked) })),
  h('td', { class: 'num' }, text(row.key)),
  h('td', { class: 'nowrap' }, sideText(row.value?.sheet_and_side)),
  h('td', { class: 'nowrap' }, h('bdi', {}, dateTime(row.value?.timestamp))),
  h('td', { class: 'num' }, h('span', { class: `score ${colourClass(row.value?.color)}` }, isNumber(score) ? text(Math.round(score)) : '–')),
  h('td', {}, arrayOf(tags).map((tag) => h('bdi', { class: 'tag' }, text(tag)))));
}

/** The measurements, newest first. A live update adds and changes rows in place, so the list keeps
 *  its scroll position and a focused row its focus. */
function measurementTable() {
  const selectAll = h('input', { type: 'checkbox', 'aria-label': t('select_all'), onchange: (event) => update((s) => {
    s.selectedMeasurements = event.target.checked ? new Set(arrayOf(s.currentJob?.measurementsList).map((row) => Number(row.key))) : new Set();
  }) });
  const body = h('tbody');
  const wrap = h('div', { class: 'table-wrap measurements' }, h('table', { class: 'grid compact' },
    h('thead', {}, h('tr', {}, h('th', { class: 'check' }, selectAll),
      h('th', { class: 'num' }, '#'), h('th', {}, t('sheet')), h('th', {}, t('col_date')),
      h('th', { class: 'num' }, t('col_score')), h('th', {}, t('tags')))),
    body));
  const empty = h('p', { class: 'muted empty-note' }, t('no_measurements'));
  let rows = new Map(); // measurement number -> {signature, element}
  const patch = (state, record) => {
    const list = arrayOf(record.measurementsList).filter((row) => row && typeof row === 'object');
    const scores = objectOf(record.measurementsScores);
    const tags = objectOf(record.tags);
    const shown = shownMeasurement(record);
    wrap.hidden = list.length === 0;
    empty.hidden = list.length > 0;
    selectAll.checked = list.length > 0 && list.every((row) => state.selectedMeasurements.has(Number(row.key)));
    const next = new Map();
    const elements = [...list].reverse().map((row) => {
      const number = Number(row.key);
      const score = measurementScore(row, scores[row.key]);
      const selected = state.selectedMeasurements.has(number);
      const signature = JSON.stringify([row, score, tags[row.key], number === shown, selected]);
      const kept = rows.get(number);
      const entry = kept?.signature === signature ? kept : { signature, element: measurementRow(row, score, tags[row.key], shown, selected) };
      next.set(number, entry);
      return entry.element;
    });
    rows = next;
    patchChildren(body, elements);
  };
  return { root: [wrap, empty], patch };
}

function scoreTrend(record) {
  const list = arrayOf(record.measurementsList);
  const scores = objectOf(record.measurementsScores);
  const shown = shownMeasurement(record);
  const bars = list.map((row) => ({
    label: String(row?.key), value: measurementScore(row, scores[row?.key]), colour: row?.value?.color, active: Number(row?.key) === shown,
  }));
  return { bars, chart: () => scoreBars(bars, { onPick: (label) => actions.loadMeasurementAround(Number(label), 0) }) };
}

function measurementBody(sheet) {
  if (Object.keys(sheet).length === 0) return h('p', { class: 'muted empty-note' }, t('no_measurement_data'));
  return [
    h('div', { class: 'facts' }, fact('sheet', sideText(sheet.sheet_and_side)), fact('col_date', dateTime(sheet.timestamp)), fact('paper', sheet.paper)),
    h('div', { class: 'score-list' }, arrayOf(sheet.scores).map((entry) => h('div', { class: 'score-item' },
      h('span', { class: 'label' }, t(`score_${entry?.name}`)), h('span', { class: 'value' }, text(entry?.score))))),
    h('h4', {}, t('solids')), objectTable(sheet.solids),
    h('h4', {}, t('overprints')), objectTable(sheet.overprints),
  ];
}

/** The shown measurement: stepping buttons that keep their focus, values that follow the store. */
function measurementCard() {
  const step = (isPlus) => actions.loadMeasurementAround(shownMeasurement(store.currentJob), isPlus);
  const previous = h('button', { onclick: () => step(-1), title: t('previous') }, '‹');
  const next = h('button', { onclick: () => step(1), title: t('next') }, '›');
  const number = h('span', { class: 'measurement-no' });
  const score = h('span');
  const body = h('div');
  const renderBody = renderWhenContentChanged(body, () => measurementBody(objectOf(store.currentJob?.sheet)));
  const root = h('div', { class: 'card measurement' },
    h('div', { class: 'card-title' }, previous, number, next, h('span', { class: 'grow' }), score), body);
  const patch = (state, record) => {
    const sheet = objectOf(record.sheet);
    const shown = shownMeasurement(record);
    previous.disabled = !shown;
    next.disabled = !shown;
    number.textContent = `${t('measurement')} ${shown ? text(shown) : '–'}`;
    setScore(score, sheet.score, sheet.color);
    renderBody([sheet]);
  };
  return { root, patch };
}

/** The averaged value lists, each in a card whose table is rebuilt only when its values change. */
function averages() {
  const limitsOf = (record) => objectOf(objectOf(record.scoring).limits);
  const sections = [
    [t('density'), (r) => [r.density], (r) => keyValueTable(r.density, { keyLabel: t('field_ink') })],
    [t('colour_differences'), (r) => [r.deltaE], (r) => keyValueTable(r.deltaE, { keyLabel: t('field_ink') })],
    [t('ink_values'), (r) => [r.inksDeltaE], (r) => keyValueTable(r.inksDeltaE, { keyLabel: t('field_ink') })],
    [t('overprints'), (r) => [r.overprints], (r) => keyValueTable(r.overprints, { keyLabel: t('field_patch') })],
    [t('dotgain'), (r) => [r.dotgain, limitsOf(r).tone], (r) => toneMatrix(r.dotgain, isNumber(limitsOf(r).tone) ? limitsOf(r).tone : undefined)],
    [t('midtone'), (r) => [r.midtone], (r) => keyValueTable(r.midtone, { keyLabel: t('field_ink') })],
    [t('colorimetric'), (r) => [r.colorimetric], (r) => keyValueTable(r.colorimetric, { keyLabel: t('field_patch') })],
    [t('ink_targets'), (r) => [r.inktargets], (r) => inkTargetTable(r.inktargets)],
  ].map(([title, inputs, build]) => {
    const body = h('div', { class: 'section-body' });
    const render = renderWhenContentChanged(body, () => build(store.currentJob));
    return { root: h('div', { class: 'card section' }, h('div', { class: 'card-title' }, title), body), patch: (record) => render(inputs(record)) };
  });
  return { root: h('div', { class: 'sections' }, sections.map((section) => section.root)), patch: (record) => sections.forEach((section) => section.patch(record)) };
}

/** The view of one job, built when another job opens and patched at each update of it. */
function jobScreen() {
  const top = header();
  const sheets = h('div', { class: 'sheets' });
  const renderSheets = renderWhenContentChanged(sheets, () => sheetChooser(store, store.currentJob));
  const loading = h('div', { class: 'loading-bar' });
  const bars = h('div', { class: 'trend' });
  const renderBars = renderWhenContentChanged(bars, () => scoreTrend(store.currentJob).chart());
  const table = measurementTable();
  const measurement = measurementCard();
  const values = averages();
  const root = [top.root, sheets, loading,
    h('div', { class: 'job-main' },
      h('div', { class: 'card list' }, h('div', { class: 'card-title' }, t('measurements')), bars, table.root),
      measurement.root),
    values.root];
  const patch = (state, record) => {
    top.patch(state, record);
    renderSheets([record.index?.sheets, state.openJob, state.shownJob]);
    loading.hidden = !state.loadingJob;
    renderBars([scoreTrend(record).bars]);
    table.patch(state, record);
    measurement.patch(state, record);
    values.patch(record);
  };
  return { root, patch };
}

/** A job that could not be opened: which one, why, and the way back to the list. When its
 *  press's card says the press does not answer, that is why, and the program opens the job
 *  when the press is back. */
function failureView(failure, host) {
  const job = failure.sheetAndSide ? `${failure.name} · ${sheetSide(failure.sheetAndSide)}` : failure.name;
  const pressDown = host?.state === 'down';
  return h('div', { class: 'card job-failure', role: 'alert' },
    h('h2', {}, t('job_not_opened', { job })),
    h('p', { class: 'failed' }, failure.reason),
    pressDown ? h('p', { class: 'press-down' }, t('job_press_down', { host: host.name || host.ip })) : null,
    h('div', { class: 'actions' },
      h('button', { class: 'primary', onclick: () => update((s) => { s.screen = 'jobs'; }) }, t('back_to_job_list'))));
}

export function mount(container) {
  let view = null;
  return (state) => {
    const record = state.currentJob;
    if (!record) {
      view = null;
      if (state.jobFailure && !state.loadingJob) {
        return replace(container, failureView(state.jobFailure, hostsWithStatus(state)[state.jobFailure.thread]));
      }
      replace(container, h('div', { class: 'card placeholder' },
        state.loadingJob ? h('div', { class: 'spinner' }) : null,
        state.loadingJob ? t('loading_job') : t('no_job_open')));
      return;
    }
    const job = record.index?._id;
    if (!view || view.job !== job || view.language !== state.language) {
      view = { ...jobScreen(), job, language: state.language };
      replace(container, view.root);
    }
    view.patch(state, record);
  };
}
