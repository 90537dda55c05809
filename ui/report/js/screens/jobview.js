// One opened job: its sheets, measurements with scores, the shown measurement, the averaged
// values of its scoring snapshot, live updates, report and CTP export.
import { h, replace } from '../dom.js';
import { t } from '../i18n.js';
import { update } from '../store.js';
import { scoreBars } from '../charts.js';
import { dateTime, text, colourClass, objectOf, arrayOf, isNumber } from '../format.js';
import { keyValueTable, objectTable, toneMatrix, inkTargetTable } from '../tables.js';
import * as actions from '../actions.js';
import { openReportDialog } from './report-dialog.js';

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

function header(state, record) {
  const index = objectOf(record.index);
  const press = objectOf(record.press);
  const updatedAt = state.jobUpdatedAt ? new Date(state.jobUpdatedAt).toLocaleTimeString() : '';
  const selection = exportSelection(record, state.selectedMeasurements);
  const fact = (label, value) => h('div', { class: 'fact' }, h('span', { class: 'label' }, t(label)), h('span', {}, text(value)));
  return h('div', { class: 'card job-header' },
    h('div', { class: 'job-title' },
      h('h2', {}, index.name || index._id || t('job')),
      h('span', { class: `score big ${colourClass(index.current_scoring_color)}` }, isNumber(index.current_scoring) ? String(Math.round(index.current_scoring)) : '–'),
      h('span', { class: 'live', title: t('live_hint') }, h('span', { class: 'pulse' }), t('live'), updatedAt ? ` · ${t('updated_at', { time: updatedAt })}` : ''),
      h('span', { class: 'grow' }),
      h('button', { class: 'primary', onclick: () => openReportDialog() }, t('create_report')),
      h('button', { disabled: !selection, title: t('ctp_hint'), onclick: () => selection && actions.exportTVI(selection) },
        t('export_ctp', { count: state.selectedMeasurements.size }))),
    h('div', { class: 'facts' },
      fact('col_job', index._id),
      fact('col_customer', index.customer),
      fact('col_press', press.name || index.press),
      fact('col_targetset', index.targetset),
      fact('col_date', dateTime(index.timestamp)),
      fact('measurements', arrayOf(record.measurementsList).length),
      fact('sheets_counted', index.sheets_counted_total)));
}

function sheetChooser(state, record) {
  const open = state.openJob ?? {};
  const current = open.sheetAndSide ?? '';
  const chip = (label, sheetAndSide) => h('button', {
    class: `chip${current === sheetAndSide ? ' active' : ''}`,
    onclick: () => actions.loadJob(open.thread ?? 0, open.name ?? record.index?._id, sheetAndSide),
  }, label);
  const sheets = arrayOf(state.sheets).filter((sheet) => sheet && typeof sheet === 'object');
  return h('div', { class: 'sheets' }, h('span', { class: 'label' }, t('sheets')),
    chip(t('whole_job'), ''),
    sheets.map((sheet) => chip(`${t('sheet')} ${text(sheet.number)} ${t(`side_${sheet.side}`)}`, `${sheet.number ?? ''}${sheet.side ?? ''}`)));
}

function measurementTable(state, record) {
  const list = arrayOf(record.measurementsList);
  const scores = objectOf(record.measurementsScores);
  const tags = objectOf(record.tags);
  const shown = shownMeasurement(record);
  if (list.length === 0) return h('p', { class: 'muted empty-note' }, t('no_measurements'));
  const toggle = (number, on) => update((s) => {
    const next = new Set(s.selectedMeasurements);
    if (on) next.add(number); else next.delete(number);
    s.selectedMeasurements = next;
  });
  const allOn = list.every((row) => state.selectedMeasurements.has(Number(row.key)));
  return h('div', { class: 'table-wrap measurements' }, h('table', { class: 'grid compact' },
    h('thead', {}, h('tr', {},
      h('th', { class: 'check' }, h('input', { type: 'checkbox', checked: allOn, 'aria-label': t('select_all'),
        onchange: (event) => update((s) => { s.selectedMeasurements = event.target.checked ? new Set(list.map((row) => Number(row.key))) : new Set(); }) })),
      h('th', { class: 'num' }, '#'), h('th', {}, t('sheet')), h('th', {}, t('col_date')),
      h('th', { class: 'num' }, t('col_score')), h('th', {}, t('tags')))),
    h('tbody', {}, [...list].reverse().map((row) => {
      const number = Number(row.key);
      const score = measurementScore(row, scores[row.key]);
      return h('tr', { class: number === shown ? 'open' : '', 'data-measurement': String(number),
        onclick: (event) => { if (!event.target.closest('input')) actions.loadMeasurementAround(number, 0); } },
      h('td', { class: 'check' }, h('input', { type: 'checkbox', checked: state.selectedMeasurements.has(number),
        onchange: (event) => toggle(number, event.target.checked) })),
      h('td', { class: 'num' }, text(row.key)),
      h('td', {}, text(row.value?.sheet_and_side)),
      h('td', { class: 'nowrap' }, dateTime(row.value?.timestamp)),
      h('td', { class: 'num' }, h('span', { class: `score ${colourClass(row.value?.color)}` }, isNumber(score) ? String(Math.round(score)) : '–')),
      h('td', {}, arrayOf(tags[row.key]).map((tag) => h('span', { class: 'tag' }, text(tag)))));
    }))));
}

function scoreTrend(record) {
  const list = arrayOf(record.measurementsList);
  const scores = objectOf(record.measurementsScores);
  const shown = shownMeasurement(record);
  const bars = list.map((row) => ({
    label: String(row.key), value: measurementScore(row, scores[row.key]), colour: row.value?.color, active: Number(row.key) === shown,
  }));
  return scoreBars(bars, { onPick: (label) => actions.loadMeasurementAround(Number(label), 0) });
}

function measurementCard(record) {
  const sheet = objectOf(record.sheet);
  const shown = shownMeasurement(record);
  const step = (isPlus) => actions.loadMeasurementAround(shown, isPlus);
  const hasSheet = Object.keys(sheet).length > 0;
  return h('div', { class: 'card measurement' },
    h('div', { class: 'card-title' },
      h('button', { onclick: () => step(-1), disabled: !shown, title: t('previous') }, '‹'),
      h('span', { class: 'measurement-no' }, `${t('measurement')} ${shown || '–'}`),
      h('button', { onclick: () => step(1), disabled: !shown, title: t('next') }, '›'),
      h('span', { class: 'grow' }),
      h('span', { class: `score big ${colourClass(sheet.color)}` }, isNumber(sheet.score) ? String(Math.round(sheet.score)) : '–')),
    hasSheet ? [
      h('div', { class: 'facts' },
        h('div', { class: 'fact' }, h('span', { class: 'label' }, t('sheet')), h('span', {}, text(sheet.sheet_and_side))),
        h('div', { class: 'fact' }, h('span', { class: 'label' }, t('col_date')), h('span', {}, dateTime(sheet.timestamp))),
        h('div', { class: 'fact' }, h('span', { class: 'label' }, t('paper')), h('span', {}, text(sheet.paper)))),
      h('div', { class: 'score-list' }, arrayOf(sheet.scores).map((entry) => h('div', { class: 'score-item' },
        h('span', { class: 'label' }, t(`score_${entry?.name}`)), h('span', { class: 'value' }, text(entry?.score))))),
      h('h4', {}, t('solids')), objectTable(sheet.solids),
      h('h4', {}, t('overprints')), objectTable(sheet.overprints),
    ] : h('p', { class: 'muted empty-note' }, t('no_measurement_data')));
}

function section(title, body) {
  return h('div', { class: 'card section' }, h('div', { class: 'card-title' }, title), body);
}

function averages(record) {
  const limits = objectOf(objectOf(record.scoring).limits);
  return h('div', { class: 'sections' },
    section(t('density'), keyValueTable(record.density, { keyLabel: t('field_ink') })),
    section(t('colour_differences'), keyValueTable(record.deltaE, { keyLabel: t('field_ink') })),
    section(t('ink_values'), keyValueTable(record.inksDeltaE, { keyLabel: t('field_ink') })),
    section(t('overprints'), keyValueTable(record.overprints, { keyLabel: t('field_patch') })),
    section(t('dotgain'), toneMatrix(record.dotgain, isNumber(limits.tone) ? limits.tone : undefined)),
    section(t('midtone'), keyValueTable(record.midtone, { keyLabel: t('field_ink') })),
    section(t('colorimetric'), keyValueTable(record.colorimetric, { keyLabel: t('field_patch') })),
    section(t('ink_targets'), inkTargetTable(record.inktargets)));
}

export function mount(container) {
  return (state) => {
    const record = state.currentJob;
    if (!record) {
      replace(container, h('div', { class: 'card placeholder' },
        state.loadingJob ? h('div', { class: 'spinner' }) : null,
        state.loadingJob ? t('loading_job') : t('no_job_open')));
      return;
    }
    replace(container,
      header(state, record),
      sheetChooser(state, record),
      state.loadingJob ? h('div', { class: 'loading-bar' }) : null,
      h('div', { class: 'job-main' },
        h('div', { class: 'card list' }, h('div', { class: 'card-title' }, t('measurements')), scoreTrend(record), measurementTable(state, record)),
        measurementCard(record)),
      averages(record));
  };
}
