// Tests of the page modules in a browser, against the fake host. The runner (run_unit.cmake)
// reads the line "UNIT-RESULT: ..." from the page.
import { routeOf } from '../../../ui/report/js/main.js';
import { state, RENDER_FALLBACK_MS } from '../../../ui/report/js/store.js';
import { receive } from '../../../ui/report/js/bridge.js';
import { JobList, sortRows, filterRows, dailyTotals, rowKey } from '../../../ui/report/js/jobs-model.js';
import { t } from '../../../ui/report/js/i18n.js';
import { loadJob } from '../../../ui/report/js/actions.js';
import { h } from '../../../ui/report/js/dom.js';
import { exportSelection, shownMeasurement } from '../../../ui/report/js/screens/jobview.js';
import { buildPrintRequest } from '../../../ui/report/js/screens/report-dialog.js';
import { cleanHosts, isImageFile, hostRowAccepted } from '../../../ui/report/js/screens/settings.js';
import { isWorkstationAddress } from '../../../ui/report/js/addresses.js';
import { programText } from '../../../ui/report/js/program-texts.js';
import { labToCss } from '../../../ui/report/js/colour.js';
import { lineChart } from '../../../ui/report/printout/charts.js';
import { el, numberColumn, tableBlock, textColumn } from '../../../ui/report/printout/elements.js';
import { paginate } from '../../../ui/report/printout/layout.js';
import { formatDateTime, formatNumber, setLanguage } from '../../../ui/report/printout/texts.js';
import { reportModel } from '../../../ui/report/printout/reportdata.js';
import { buildSections, sectionKeys } from '../../../ui/report/printout/sections.js';

const host = window.mvFakeHost;
const sample = window.mvSample;
const results = [];
const tests = [];
const test = (name, body) => tests.push({ name, body });

function check(condition, message) {
  if (!condition) throw new Error(message);
}
function equal(actual, expected, message) {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  if (a !== e) throw new Error(`${message}: got ${a}, expected ${e}`);
}
// The page renders before the next frame, or after RENDER_FALLBACK_MS without frames (the
// runner's virtual clock produces none).
const settle = () => new Promise((resolve) => setTimeout(resolve, RENDER_FALLBACK_MS + 10));
/** Waits until `ready()` answers something other than a false value, and answers it. */
async function waitFor(ready, what, limitMs = 20000) {
  const deadline = performance.now() + limitMs;
  for (;;) {
    const value = ready();
    if (value) return value;
    if (performance.now() > deadline) throw new Error(`no ${what} within ${limitMs} ms`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}
/** The controls in sight that a notice lies over (where a click would hit the notice). */
function coveredControls() {
  return $$('button, input, select').filter((control) => {
    const box = control.getBoundingClientRect();
    if (box.width === 0 || box.bottom <= 0 || box.top >= innerHeight || box.right <= 0 || box.left >= innerWidth) return false;
    const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2);
    return hit?.closest('.notice') && !control.closest('.notice');
  });
}
const $ = (selector) => document.querySelector(selector);
const $$ = (selector) => [...document.querySelectorAll(selector)];
const lastCall = (name) => {
  const calls = host.calls(name);
  return calls.length ? calls[calls.length - 1]._args : undefined;
};
const rows = (from, to, thread = 0) => {
  const list = [];
  for (let i = from; i >= to; i -= 1) list.push(sample.jobRow(i, thread));
  return list;
};
/** Types into a field as a person does: focus, then the text, one input event per character. */
function type(field, text) {
  field.focus();
  for (const character of text) {
    field.value += character;
    field.dispatchEvent(new Event('input', { bubbles: true }));
  }
}
/** Runs `body` with a shipped language file, then gives the page its language before. */
async function withLanguage(code, body) {
  const before = state.language;
  host.commit('setLanguage', await (await fetch(`../../../ui/lang/${code}.json`)).json());
  await settle();
  try {
    await body();
  } finally {
    host.commit('setLanguage', before);
    await settle();
  }
}
const withSheets = (record, sheets) => ({ ...record, index: { ...record.index, sheets } });
const log = (line) => host.deliver({ _log: `2026-12-01T08:00:00.000Z: ${line}` });
const dialogField = (label) => $$('.dialog-box label').find((l) => l.textContent.startsWith(label))?.querySelector('input');
const createButton = () => $('.dialog-box .actions button.primary');
async function openDialog() {
  $('.job-header button.primary').click();
  await settle();
}
async function closeDialog() {
  $$('.dialog-box .actions button').find((b) => b.textContent === t('close')).click();
  await settle();
}
async function show(screen) {
  $(`[data-screen="${screen}"]`).click();
  await settle();
}

test('the page asks for its first state once, with no argument', async () => {
  equal(host.calls('InitialLoad').map((m) => m._args), [[]], 'InitialLoad');
});

test('routes: main page and printing page with its sheet number', () => {
  const cases = [
    ['#/mvreport/home', { name: 'main' }],
    ['', { name: 'main' }],
    ['#/mvreport-printout/0', { name: 'printout', sheet: 0 }],
    ['#/mvreport-printout/12', { name: 'printout', sheet: 12 }],
    ['#/mvreport-printout', { name: 'printout', sheet: 0 }],
  ];
  for (const [hash, expected] of cases) equal(routeOf(hash), expected, hash);
});

test('bridge messages: commits, events, simple-mode events and console lines', async () => {
  receive(JSON.stringify({ _commit: 'SetAppVersion', _value: '2.1.0.7' }));
  receive({ _commit: 'InitializeSorting', _value: '{"field":"s","direction":1}' });
  receive({ _log: '2026-03-05T14:07:09.042Z: Starting to send email...' });
  receive('"FinishedIPSearch"');
  receive('not json at all');
  receive(42);
  await settle();
  equal(state.version, '2.1.0.7', 'version');
  equal(state.sorting, { field: 's', direction: 1 }, 'sorting from a string holding JSON');
  check(state.logs.at(-1).endsWith('Starting to send email...'), 'console line kept');
  equal(state.print.mailing, 'sending', 'mail state from the console line');
});

test('job list model: pages, new and changed rows, deletions of one host, kept in table order', () => {
  const jobs = new JobList();
  const ids = () => jobs.view('').map(({ row }) => `${row.threadId}:${row._id}`);
  jobs.apply(rows(300, 51));                      // first page
  jobs.apply(rows(50, 1));                        // second page
  jobs.apply(rows(3, 1, 1));                      // same ids on host 1
  equal(jobs.size, 303, 'rows of both hosts');
  equal([jobs.countOf(0), jobs.countOf(1)], [300, 3], 'rows per host');
  jobs.apply([{ ...sample.jobRow(7, 0), c: 'Changed', t: sample.time(400), already: 1 }, sample.jobRow(301, 0), { c: 'no id' }, null]);
  equal(jobs.size, 304, 'a changed row replaces, a new one adds, rows without id are skipped');
  jobs.apply([{ ...sample.jobRow(302, 0), c: 'first' }, { ...sample.jobRow(302, 0), c: 'second' }]);
  equal([jobs.size, jobs.view('job-000302').map(({ row }) => row.c)], [305, ['second']], 'a job twice in one report: the later row');
  jobs.remove(['job-000302'], 0);
  equal(ids().slice(0, 2), ['0:job-000007', '0:job-000301'], 'a changed row moves to its new place');
  equal(jobs.view('changed').map(({ row }) => row.c), ['Changed'], 'and is found by its new text');
  jobs.remove(['job-000002', 'job-999999'], 0);
  equal(jobs.size, 303, 'a deleted id goes from the named host only; unknown ids change nothing');
  equal(ids().filter((id) => id.endsWith(':job-000002')), ['1:job-000002'], 'the other host keeps its row');
  jobs.remove('not an array', 0);
  jobs.apply({ not: 'an array' });
  equal(jobs.size, 303, 'odd reports change nothing');
  const newestFirst = (a, b) => (a.t < b.t ? 1 : a.t > b.t ? -1 : a.threadId - b.threadId);
  const expected = [...jobs.entries.values()].map((entry) => entry.row).sort(newestFirst).map((row) => `${row.threadId}:${row._id}`);
  equal(ids(), expected, 'rows merged page by page are in the order of a whole sort');
  jobs.setSorting('s', 1);
  const scores = jobs.view('').map(({ row }) => row.s);
  check(scores.every((score, i) => i === 0 || scores[i - 1] <= score), 'sorted anew by another field');
  equal(jobs.view('job-00000', 1).length, 3, 'filtered by host');
  equal(jobs.view('job-0000').length, 98 + 3, 'a longer text narrows');
  equal(jobs.view('job-00000').length, 8 + 3, 'narrowed further');
  equal(jobs.view('job-0000').length, 98 + 3, 'and widens again');
});

test('job list model: under any sorting, rows added, changed and deleted stand where a whole sort puts them', () => {
  // Few scores, sheets and customers, and times shared by two hosts: most rows tie on their value.
  const row = (i, thread) => ({ ...sample.jobRow(i, thread), s: i % 4, l: i % 3 ? i % 3 : undefined, c: `Customer ${i % 5}`, t: sample.time(i >> 1) });
  const numeric = new Set(['s', 'l', 'x', 'r']);
  const value = (r, field) => (numeric.has(field) ? (Number.isFinite(Number(r[field])) ? Number(r[field]) : -Infinity) : String(r[field] ?? ''));
  const { compare } = new Intl.Collator(undefined, { numeric: true });
  const valueOrder = (x, y, field) => (field === 't' || numeric.has(field) ? (x < y ? -1 : x > y ? 1 : 0) : compare(x, y));
  const byTime = (a, b) => (a.t < b.t ? 1 : a.t > b.t ? -1 : a._id.localeCompare(b._id) || a.threadId - b.threadId);
  const wholeSort = (list, field, direction) => list.slice().sort((a, b) => direction * valueOrder(value(a, field), value(b, field), field) || byTime(a, b)).map(rowKey);
  const failures = [];
  for (const [field, direction] of [['s', 1], ['s', -1], ['l', -1], ['c', 1], ['_id', -1], ['t', 1], ['t', -1]]) {
    const jobs = new JobList();
    const shown = () => jobs.view('').map((entry) => rowKey(entry.row));
    const held = () => [...jobs.entries.values()].map((entry) => entry.row);
    const compare = (label) => {
      const expected = wholeSort(held(), field, direction);
      if (JSON.stringify(shown()) !== JSON.stringify(expected)) failures.push(`${field} ${direction}: ${label}`);
    };
    for (let first = 60; first > 0; first -= 20) jobs.apply(Array.from({ length: 20 }, (_, k) => row(first - k, 0)));
    jobs.setSorting(field, direction);
    compare('sorted after the pages');
    jobs.apply([row(61, 0), row(30, 1), row(31, 1), { ...row(12, 0), s: 9, c: 'Changed', t: sample.time(90) }]);
    compare('rows added and changed');
    jobs.remove(['job-000020', 'job-000021'], 0);
    jobs.removeHost(1);
    compare('rows and a host removed');
    jobs.setSorting('t', -1);
    jobs.apply([row(62, 1)]);
    jobs.setSorting(field, direction);
    compare('sorted by time between and back');
  }
  equal(failures, [], 'orders');
});

test('job list model: a search gives the rows of a fresh search, whatever was searched, added or deleted before', () => {
  const jobs = new JobList();
  const keys = (entries) => entries.map(({ row }) => rowKey(row));
  const freshView = (text, hostIndex) => {
    const fresh = new JobList();
    fresh.apply([...jobs.entries.values()].map((entry) => entry.row));
    return keys(fresh.view(text, hostIndex));
  };
  jobs.apply(rows(140, 1));
  jobs.apply(rows(30, 1, 1));
  const steps = [
    ['job-0001', -1],
    ['job-000', -1, 'shorter'],
    ['job-0001', -1, 'longer again'],
    ['JOB-00012 ', -1, 'any case, blanks around'],
    ['job-0001', -1, 'shorter', () => jobs.apply([sample.jobRow(141, 0), { ...sample.jobRow(150, 1), _id: 'job-000199' }])],
    ['job-000', -1, 'shorter', () => jobs.apply([{ ...sample.jobRow(12, 0), c: 'Gone', _id: 'job-000012' }, sample.jobRow(1012, 0)])],
    ['job-0001', -1, 'longer', () => jobs.remove(['job-000141', 'job-000013'], 0)],
    ['job-000', 1, 'another host'],
    ['job-00001', 1, 'longer on that host'],
    ['job-0000', -1, 'shorter on every host'],
    ['customer 1', -1, 'a text that holds none before'],
    ['', -1, 'no text'],
    ['', 0, 'no text, one host'],
    ['zzz', -1, 'no match'],
  ];
  for (const [text, hostIndex, label, change] of steps) {
    change?.();
    const shown = keys(jobs.view(text, hostIndex));
    equal(shown, freshView(text, hostIndex), `"${text}" on host ${hostIndex}${label ? ` (${label})` : ''}`);
    check(shown.length > 0 || text === 'zzz', `"${text}" finds rows`);
  }
});

test('job list model: sorting with missing values and filtering', () => {
  const list = [
    { _id: 'a', s: 50, t: '2026-01-01', c: 'Zeta' },
    { _id: 'b', t: '2026-01-03', c: 'alpha' },
    { _id: 'c', s: 90, t: '2026-01-02' },
  ];
  const cases = [
    ['s', -1, ['c', 'a', 'b']],
    ['s', 1, ['b', 'a', 'c']],
    ['t', -1, ['b', 'c', 'a']],
    ['c', 1, ['c', 'b', 'a']],
    ['unknown', -1, ['b', 'c', 'a']],
  ];
  for (const [field, direction, expected] of cases) {
    equal(sortRows(list, field, direction).map((row) => row._id), expected, `${field} ${direction}`);
  }
  equal(filterRows(list, 'ALPHA').map((row) => row._id), ['b'], 'filter ignores case');
  equal(filterRows(list, 'az').length, 0, 'no match across two fields');
});

// The searches, [typed text, customers of the rows found], that the job list (typed in order,
// as the search box narrows) or a fresh filter answers otherwise.
function searchFailures(list, cases) {
  const jobs = new JobList();
  jobs.apply(list);
  const byTable = (found) => list.map((row) => row.c).filter((c) => found.includes(c));
  const failures = [];
  for (const [typed, expected] of cases) {
    const shown = byTable(jobs.view(typed).map(({ row }) => row.c));
    const filtered = byTable(filterRows(list, typed).map((row) => row.c));
    if (JSON.stringify([shown, filtered]) !== JSON.stringify([expected, expected])) failures.push(`"${typed}": ${shown} / ${filtered}`);
  }
  return failures;
}

test('job list search: typed in any width or case, through any input method, a text finds the rows that hold it', () => {
  const customers = ['カタログ1234号', 'ｶﾀﾛｸﾞ夏号', '（株）難波ｸﾞﾗﾌｨｯｸｽ', 'ＡＢＣ広告社', 'Straße 5', 'MÜLLER Druck', 'Customer 10'];
  const list = customers.map((c, i) => ({ ...sample.jobRow(i + 1, 0), c, p: i === 6 ? 'Ｐｒｅｓｓ ７' : 'Press 1', i: 'PSO', d: `db-${i}` }));
  const cases = [
    ['１２３４', ['カタログ1234号']],
    ['カタログ', ['カタログ1234号', 'ｶﾀﾛｸﾞ夏号']],
    ['ｶﾀﾛｸﾞ', ['カタログ1234号', 'ｶﾀﾛｸﾞ夏号']],
    ['グラフィックス', ['（株）難波ｸﾞﾗﾌｨｯｸｽ']],
    ['(株)難波', ['（株）難波ｸﾞﾗﾌｨｯｸｽ']],
    ['abc広告', ['ＡＢＣ広告社']],
    ['ａｂｃ', ['ＡＢＣ広告社']],
    ['STRASSE', ['Straße 5']],
    ['straße', ['Straße 5']],
    ['müller', ['MÜLLER Druck']],
    [' CUSTOMER １０ ', ['Customer 10']],
    ['press 7', ['Customer 10']],
    ['ｐｓｏ', customers],
    ['DB-3', ['ＡＢＣ広告社']],
    ['カタログ夏', ['ｶﾀﾛｸﾞ夏号']],
    ['カタログ春', []],
  ];
  equal(searchFailures(list, cases), [], 'searches');
});

test('job list search: typed without the accents, vowel points and letter forms that keyboards leave out, a text finds the rows that hold it', () => {
  const customers = ['Типография Ёлка', 'Κόσμος Εκτυπώσεις', 'Imprimerie Dupré', 'مَكتَبة السَّلام', 'שלום ושות׳', 'דפוס בע״מ',
    'مطبعة الأمل', 'مطبعة ٢٠٢٤', 'چاپ ۱۴۰۳', 'Йошкар-Ола Пресс', 'グラフ社'];
  const list = customers.map((c, i) => ({ ...sample.jobRow(i + 1, 0), c, p: 'Press 1', i: 'PSO', d: `db-${i}` }));
  const greek = 'Κόσμος Εκτυπώσεις';
  const cases = [
    ['елка', ['Типография Ёлка']],
    ['ЁЛКА', ['Типография Ёлка']],
    // Letter by letter: every prefix that ends in "σ" too.
    ...[...'κόσμος'].map((_, n) => ['κόσμος'.slice(0, n + 1), [greek]]),
    ['ΚΟΣΜΟΣ', [greek]],
    ['κοσμος εκτυπωσεις', [greek]],
    ['dupre', ['Imprimerie Dupré']],
    ['مكتبة السلام', ['مَكتَبة السَّلام']],
    ["ושות'", ['שלום ושות׳']],
    ['ושות’', ['שלום ושות׳']],
    ['בע"מ', ['דפוס בע״מ']],
    ['الامل', ['مطبعة الأمل']],
    ['مطبعه', ['مطبعة الأمل', 'مطبعة ٢٠٢٤']],
    ['2024', ['مطبعة ٢٠٢٤']],
    ['١٤٠٣', ['چاپ ۱۴۰۳']],
    // Letters of their own stay apart.
    ['иошкар', []],
    ['йошкар', ['Йошкар-Ола Пресс']],
    ['クラフ', []],
    ['ｸﾞﾗﾌ', ['グラフ社']],
  ];
  equal(searchFailures(list, cases), [], 'searches');
});

test('job list sort: text columns in the language\'s order, numbers in texts by value, rows added page by page', () => {
  const texts = ['Customer 10', 'customer 2', 'Customer 1', 'ＡＢＣ広告社', 'ABC Druck', 'abc druck', '株式会社山田', 'カタログ', 'ｶﾀﾛｸﾞ',
    'Ärzte Verlag', 'Zeitung', 'Öko Druck', 'job-10', 'job-9', '', 'Customer 02', 'Zei\u200btung'];
  const row = (i, text) => ({ ...sample.jobRow(i, i % 2), c: text, p: texts[(i * 5) % texts.length], i: texts[(i * 3) % texts.length], _id: `${texts[(i * 7) % texts.length]}#${i}`, t: sample.time(i % 6) });
  const list = texts.flatMap((text, k) => [row(2 * k + 1, text), row(2 * k + 2, texts[(k * 11) % texts.length])]);
  const newestFirst = (a, b) => (a.t < b.t ? 1 : a.t > b.t ? -1 : a._id.localeCompare(b._id) || a.threadId - b.threadId);
  const failures = [];
  for (const locale of ['en', 'de', 'ja']) {
    const { compare } = new Intl.Collator(locale, { numeric: true });
    for (const field of ['c', 'p', 'i', '_id']) {
      for (const direction of [1, -1]) {
        const jobs = new JobList();
        jobs.setCollation(locale);
        for (let from = 0; from < list.length; from += 7) jobs.apply(list.slice(from, from + 7));
        jobs.setSorting(field, direction);
        const changed = { ...list[3], [field]: 'Customer 3' };
        jobs.apply([changed, row(99, 'ＣＵＳＴＯＭＥＲ 3')]);
        const held = [...jobs.entries.values()].map((entry) => entry.row);
        const expected = held.slice().sort((a, b) => direction * compare(a[field], b[field]) || newestFirst(a, b)).map(rowKey);
        const shown = jobs.view('').map((entry) => rowKey(entry.row));
        if (JSON.stringify(shown) !== JSON.stringify(expected)) failures.push(`${locale} ${field} ${direction}`);
      }
    }
  }
  equal(failures, [], 'orders against a whole sort with the collator');
  const customers = (locale) => sortRows(texts.map((text, k) => row(k + 1, text)), 'c', 1, locale).map((r) => r.c);
  const english = customers('en');
  const before = (a, b) => english.indexOf(a) < english.indexOf(b);
  check(before('customer 2', 'Customer 10') && before('Customer 1', 'customer 2') && before('job-9', 'job-10'), `numbers by value: ${english}`);
  check(Math.abs(english.indexOf('ＡＢＣ広告社') - english.indexOf('ABC Druck')) <= 2 && before('ＡＢＣ広告社', '株式会社山田'), `full-width Latin with Latin: ${english}`);
  check(before('Ärzte Verlag', 'Customer 1') && before('Öko Druck', 'Zeitung'), `umlauts with their letters: ${english}`);
});

test('daily results: colour counts summed over days and hosts, odd rows skipped', () => {
  const totals = dailyTotals({
    a: { data: [{ key: '2026-01-01', value: { total_green: 2, total_red: 1 } }, { key: '2026-01-02', value: { total_green: 1 } }] },
    b: { data: [{ key: '2026-01-01', value: { total_green: 4, other: 3, total_yellow: 'x' } }, null, { key: 'x' }] },
    c: { data: 'none' },
  });
  equal(totals, { green: 7, red: 1 }, 'totals');
});

test('the job table fills from pages, shows host states and follows changes and deletions', async () => {
  host.commit('setLanguage', { nav_jobs: 'Aufträge', host_up: 'online', host_down: 'nicht erreichbar', host_preparing: 'bereitet vor',
    jobs_count: '{count} of {total} jobs' });
  host.commit('LoadConfig', { ...sample.config, piechart_past_days: 3 });
  host.commit('InitializeSorting', JSON.stringify({ field: 't', direction: -1 }));
  // A press that builds its views answers its first page only after minutes: it is preparing,
  // and still is when it is up with its whole list to come.
  host.commit('SetHostPreparing', JSON.stringify({ ip: '127.0.0.2', index: 0 }));
  await settle();
  equal($('.host-card').className, 'host-card host-preparing', 'preparing while set up');
  check($('.host-card').textContent.includes('bereitet vor'), 'the card says so');
  check($('table.jobs tbody').textContent.includes(t('loading_jobs')), 'its jobs are said to be loading');
  host.commit('SetHostUp', JSON.stringify({ ip: '127.0.0.2', index: 0 }));
  await settle();
  equal($('.host-card').className, 'host-card host-preparing', 'preparing until the first page of the whole list');
  host.commit('SetHostDown', '127.0.0.3');
  host.commit('SetJobsCount', { ip: '127.0.0.2', count: 250, total: 255, lastjob: '' });
  host.commit('LoadJobs', rows(255, 6));
  host.commit('LoadJobs', rows(5, 1));
  await settle();
  equal($('[data-screen="jobs"]').textContent, 'Aufträge', 'texts from the language commit');
  equal($$('.host-card').map((card) => card.className), ['host-card host-up', 'host-card host-down'], 'host states');
  check($('.host-card').textContent.includes('255 of 255'), 'rows listed of the host total');
  equal($$('table.jobs tbody tr').length, 100, 'one page of the table');
  equal($('table.jobs tbody tr td.job-id').firstChild.textContent, 'job-000255', 'newest first');
  equal(host.calls('FetchDailyReport').length, 0, 'a host coming up is asked its daily results by the program, not the page');
  $('.daily .card-title button').click();
  check(lastCall('FetchDailyReport')?.[0]?.match(/^\d{4}-\d{2}-\d{2}$/), 'daily results asked for with a start date');

  host.commit('LoadJobs', [{ ...sample.jobRow(255, 0), c: 'Changed customer', already: 1 }, sample.jobRow(256, 0)]);
  host.commit('DeleteJobs', ['job-000254']);
  host.commit('SetJobsCount', { ip: '127.0.0.2', count: 258 });
  await settle();
  check($('.host-card').textContent.includes('255 of 255'), 'a document count after changes is no job count');
  const ids = $$('table.jobs tbody td.job-id').map((cell) => cell.firstChild.textContent);
  equal(ids.slice(0, 3), ['job-000256', 'job-000255', 'job-000253'], 'new row on top, deleted row gone');
  check($('table.jobs tbody tr:nth-child(2)').textContent.includes('Changed customer'), 'changed row shown');
  equal(state.jobs.size, 255, 'one new row, one deleted');
});

test('sorting by a column is persisted and applied', async () => {
  const header = $$('table.jobs th').find((th) => th.textContent.startsWith('col_score'));
  header.click();
  await settle();
  equal(JSON.parse(lastCall('PersistJobSorting')[0]), { field: 's', direction: -1 }, 'first click');
  $$('table.jobs th').find((th) => th.textContent.startsWith('col_score')).click();
  await settle();
  equal(JSON.parse(lastCall('PersistJobSorting')[0]), { field: 's', direction: 1 }, 'second click turns it');
  const scores = $$('table.jobs tbody .score').map((cell) => Number(cell.textContent));
  check(scores.every((score, i) => i === 0 || scores[i - 1] <= score), 'ascending scores');

  // Customers in the order of the page's language: "Ö" with "O" in German, after "Z" in Swedish.
  host.commit('LoadJobs', [{ ...sample.jobRow(900, 0), c: 'Öko Druck' }, { ...sample.jobRow(901, 0), c: 'Zeitung' }]);
  $$('table.jobs th').find((th) => th.textContent.startsWith('col_customer')).click();
  const language = state.language;
  for (const [code, ökoFirst] of [['de', true], ['sv', false]]) {
    host.commit('setLanguage', { lang_code: code });
    await settle();
    const shown = $$('table.jobs tbody tr td:nth-child(4)').map((cell) => cell.textContent);
    const all = state.jobs.view('').map(({ row }) => row.c);
    const { compare } = new Intl.Collator(code, { numeric: true });
    equal(shown, all.slice(0, shown.length), `${code}: the table shows the rows in order`);
    check(all.every((c, i) => i === 0 || compare(all[i - 1], c) <= 0), `${code}: customers in order`);
    check(all.indexOf('Customer 2') < all.indexOf('Customer 10'), `${code}: numbers in the text by value`);
    equal(all.indexOf('Öko Druck') < all.indexOf('Zeitung'), ökoFirst, `${code}: Öko Druck before Zeitung`);
  }
  host.commit('setLanguage', language);
  host.commit('DeleteJobs', ['job-000900', 'job-000901']);
  $$('table.jobs th').find((th) => th.textContent.startsWith('col_date')).click();
  await settle();
});

test('deleting jobs: offered on the first host only, confirmed by workstation and jobs, its rows removed', async () => {
  const language = state.language;
  host.commit('setLanguage', { ...language, confirm_delete: 'Delete {count} jobs of {host}: {jobs}?' });
  host.commit('SetHostUp', JSON.stringify({ ip: '127.0.0.3', index: 1 }));
  host.commit('LoadJobs', [sample.jobRow(256, 1), sample.jobRow(253, 1)]);   // the same job numbers on press 2
  await settle();
  const rowOf = (key) => $(`table.jobs tbody tr[data-key="${key}"]`);
  check(rowOf('1:job-000256') && rowOf('1:job-000253'), 'rows of the second host listed');
  equal(['1:job-000256', '1:job-000253'].map((key) => rowOf(key).querySelectorAll('input[type="checkbox"]').length), [0, 0],
    'no deletion offered for another host');
  for (const key of ['0:job-000256', '0:job-000253']) rowOf(key).querySelector('input[type="checkbox"]').click();
  await settle();
  $('.delete-slot button.danger').click();
  await settle();
  equal(host.calls('DeleteJobs').length, 0, 'nothing sent before confirming');
  equal($('.delete-slot .confirm').firstChild.textContent, 'Delete 2 jobs of Speedmaster XL: job-000256, job-000253?', 'confirmation');
  $('.delete-slot .confirm button.danger').click();
  await settle();
  equal(JSON.parse(lastCall('DeleteJobs')[0]), { thread: 0, ids: ['job-000256', 'job-000253'] }, 'ids of the selected rows, of their host');
  host.commit('DeleteJobs', { ip: '127.0.0.2', index: 0, ids: ['job-000256', 'job-000253'] });
  host.commit('setLanguage', language);
  await settle();
  equal([rowOf('0:job-000256'), rowOf('0:job-000253')], [null, null], 'the first host\'s rows removed');
  check(rowOf('1:job-000256') && rowOf('1:job-000253'), 'the second host\'s rows stay');
});

test('a deletion removes the rows of the host that reports it, also where hosts hold the same job ids', async () => {
  const ids = ['shared-1', 'shared-2', 'shared-3'];
  const all = ['0:shared-1', '0:shared-2', '0:shared-3', '1:shared-1', '1:shared-2', '1:shared-3'];
  const without = (...gone) => all.filter((key) => !gone.includes(key));
  const cases = [
    ['a job deleted on the second press', { ip: '127.0.0.3', index: 1, ids: ['shared-2'] }, without('1:shared-2')],
    ['jobs deleted on the first press', { ip: '127.0.0.2', index: 0, ids: ['shared-1', 'shared-3'] }, without('0:shared-1', '0:shared-3')],
    ['ids alone: jobs of the first press', ['shared-3'], without('0:shared-3')],
    ['a report that names no host removes nothing', { ids: ['shared-1'] }, all],
  ];
  const search = $('input.search');
  const searchFor = (text) => {
    search.value = text;
    search.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const shownKeys = () => $$('table.jobs tbody tr[data-key]').map((row) => row.dataset.key).sort();
  searchFor('shared-');
  try {
    for (const [what, report, expected] of cases) {
      host.commit('LoadJobs', [0, 1].flatMap((thread) => ids.map((id, i) => ({ ...sample.jobRow(700 + i, thread), _id: id }))));
      host.commit('DeleteJobs', report);
      await settle();
      equal(shownKeys(), expected, what);
    }
  } finally {
    for (const index of [0, 1]) host.commit('DeleteJobs', { index, ids });
    searchFor('');
    await settle();
  }
});

test('closing while a report is made or mailed asks in the page\'s language: wait, or close and drop it', async () => {
  await withLanguage('de', async () => {
    const drops = host.calls('CloseDroppingReport').length;
    host.event('CloseDuringReport');
    await settle();
    check($('.close-question')?.textContent.includes('Ein Bericht wird gerade erstellt oder versendet.'), 'the question in German');
    const answers = () => $$('.close-question button');
    equal(answers().map((button) => button.textContent), ['Beenden und Bericht verwerfen', 'Auf den Bericht warten'], 'its answers');
    answers()[1].click();
    await settle();
    equal([$('.close-question'), host.calls('CloseDroppingReport').length], [null, drops], 'waiting closes nothing');
    host.event('CloseDuringReport');
    await settle();
    answers()[0].click();
    await settle();
    equal([$('.close-question'), host.calls('CloseDroppingReport').length], [null, drops + 1], 'closing drops the report');
  });
});

test('searching refills the table rows: each shows, marks and offers deletion for its own job and picture', async () => {
  const search = $('input.search');
  const erase = (count) => {
    search.value = search.value.slice(0, -count);
    search.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const expectedKeys = (text) => {
    const fresh = new JobList();
    fresh.setSorting(state.sorting.field, state.sorting.direction);
    fresh.apply([...state.jobs.entries.values()].map((entry) => entry.row));
    return fresh.view(text).slice(0, 100).map(({ row }) => rowKey(row));
  };
  const shownRows = () => $$('table.jobs tbody tr').map((row) => ({
    key: row.dataset.key,
    id: row.querySelector('td.job-id').firstChild.textContent,
    box: row.querySelectorAll('input[type="checkbox"]').length,
    ticked: row.classList.contains('selected') && row.querySelector('input')?.checked === true,
    thumb: row.querySelector('img.thumb') ? new URL(row.querySelector('img.thumb').src).pathname : row.querySelector('.thumb.none') ? 'none' : '?',
  }));
  const pictured = new Set(['job-000200', 'job-000108']);
  const checkRows = (text, label) => {
    const rows = shownRows();
    equal(rows.map((row) => row.key), expectedKeys(text), `${label}: the rows of a fresh search`);
    for (const row of rows) {
      const [thread, id] = [row.key.slice(0, 1), row.key.slice(2)];
      equal([row.id, row.box, row.ticked], [id, thread === '0' ? 1 : 0, row.key === '0:job-000201'], `${label}: ${row.key} text, box and mark`);
      equal(row.thumb, pictured.has(id) && thread === '0' ? `/morvena-jobs/${id}/front_thumb.png` : 'none', `${label}: ${row.key} picture`);
    }
  };
  host.commit('LoadJobs', [...pictured].map((id) => ({ ...sample.jobRow(Number(id.slice(4)), 0), a: 1 })));
  await settle();
  $('table.jobs tbody tr[data-key="0:job-000201"] input').click();
  await settle();
  type(search, 'job-0002');
  await settle();
  checkRows('job-0002', 'longer search');
  check(shownRows().some((row) => row.key === '1:job-000256'), 'a row of the second host among them');
  erase(1);
  await settle();
  checkRows('job-000', 'shorter search');
  type(search, '1');
  await settle();
  host.commit('LoadJobs', [{ ...sample.jobRow(257, 0), _id: 'job-000109' }, sample.jobRow(258, 1)]);
  await settle();
  checkRows('job-0001', 'rows added');
  erase(1);
  await settle();
  checkRows('job-000', 'shorter search after rows added');
  erase(search.value.length);
  await settle();
  checkRows('', 'no search');
  host.commit('DeleteJobs', ['job-000109']);
  $('table.jobs tbody tr[data-key="0:job-000201"] input').click();
  await settle();
  equal($$('table.jobs tbody tr.selected').length, 0, 'no row marked');
});

test('a row that shows another job drops the picture before at once and asks for its own once the rows are drawn', async () => {
  const search = $('input.search');
  const searchFor = (text) => {
    search.value = text;
    search.dispatchEvent(new Event('input', { bubbles: true }));
  };
  const ids = ['pictured-a', 'pictured-b'];
  host.commit('LoadJobs', ids.map((id, i) => ({ ...sample.jobRow(300 + i, 0), _id: id, a: 1 })));
  searchFor(ids[0]);
  await settle();
  const firstRow = () => $('table.jobs tbody tr');
  const pictureOf = (id) => `/morvena-jobs/${id}/front_thumb.png`;
  const shown = () => {
    const src = firstRow().querySelector('img.thumb')?.getAttribute('src');
    return [firstRow().querySelector('td.job-id').firstChild.textContent, src ? new URL(src).pathname : null];
  };
  equal(shown(), [ids[0], pictureOf(ids[0])], 'the first job with its picture');
  // Records arrive after each task that changed the table: the render's, then the picture's.
  const seen = [];
  const observer = new MutationObserver(() => seen.push(shown()));
  observer.observe(firstRow(), { subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['src'] });
  try {
    searchFor(ids[1]);
    await settle();
    equal(seen, [[ids[1], null], [ids[1], pictureOf(ids[1])]], 'the row\'s texts first, without a picture, then its own');
  } finally {
    observer.disconnect();
    searchFor('');
    host.commit('DeleteJobs', ids);
    await settle();
  }
});

test('notices cover no control: information goes by itself, errors stay in a band of their own', async () => {
  await show('jobs');
  document.body.style.minWidth = '0';  // the page as wide as the window, its controls in sight
  host.event('info_with_title', JSON.stringify({ title: '', message: 'Data for MorvenaTVI exported' }));
  for (const reason of ['first', 'second', 'third']) host.event('error', `Error getting jobs: ${reason}`);
  await settle();
  equal([$$('.notice.info').length, $$('.notice.error').length], [1, 3], 'notices shown');
  window.scrollTo(0, 0);
  equal(coveredControls().map((control) => control.textContent || control.className), [], 'at the top of the page');
  window.scrollTo(0, document.documentElement.scrollHeight);
  const next = $$('.pager button').find((button) => button.textContent === '›');
  check(!next.disabled && next.getBoundingClientRect().bottom <= innerHeight, 'the pager in sight');
  const box = next.getBoundingClientRect();
  document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2).click();
  await settle();
  equal(state.ui.page, 1, '"›" takes the click');
  window.scrollTo(0, 0);
  await waitFor(() => $$('.notice.info').length === 0, 'end of the information notice by itself');
  await settle();
  equal($$('.notice.error').length, 3, 'errors stay until they are closed');
  for (const button of $$('.notice button')) button.click();
  $$('.pager button')[0].click();
  document.body.style.minWidth = '';
  await settle();
});

/** The real page with the sample workstation, in a window `width` pixels wide (a frame). */
async function pageInWindow(width) {
  const frame = document.body.appendChild(h('iframe', { src: 'preview.html?jobs=150', style: `width:${width}px;height:700px;border:0` }));
  await waitFor(() => frame.contentDocument?.querySelector('table.jobs tbody td.job-id'), 'job rows');
  return frame;
}

test('job list columns: widths fit the window, whatever the rows hold; long texts end in "…" and are whole in the title', async () => {
  // The check box and picture columns keep their widths; the others share the rest.
  const shares = { job: 13, customer: 17.5, press: 11, targetset: 13, date: 14, score: 7.5, sheets: 7, sheets_counted: 8, production_time: 9 };
  const long = {
    _id: `job-${'7'.repeat(90)}`, c: `Customer ${'with a very long name '.repeat(8)}`, p: `Press ${'P'.repeat(70)}`,
    i: `ISO 12647-2 ${'PC1 '.repeat(30)}`, l: 123456789012345680000, x: 98765432109876540000, r: 3.6e22, s: 99,
  };
  const frame = await pageInWindow(1280);
  const failures = [];
  try {
    const page = frame.contentWindow;
    const doc = frame.contentDocument;
    const table = doc.querySelector('table.jobs');
    const wrap = table.parentElement;
    const widths = () => [...table.querySelectorAll('thead th')].map((th) => th.getBoundingClientRect().width);
    const rowHeights = () => [...table.querySelectorAll('tbody tr')].map((row) => row.getBoundingClientRect().height);
    const near = (a, b, label) => { if (Math.abs(a - b) > 1) failures.push(`${label}: ${a.toFixed(1)} px, expected ${b.toFixed(1)} px`); };
    // Below its least width (1024 px) the page scrolls sideways as a whole; the table still fits its box.
    for (const [width, pageFits] of [[1280, true], [1100, true], [1920, true], [800, false]]) {
      frame.style.width = `${width}px`;
      await waitFor(() => page.innerWidth === width, `a window of ${width} px`);
      const label = `${width} px`;
      const columns = widths();
      const tableWidth = table.getBoundingClientRect().width;
      near(tableWidth, wrap.clientWidth, `${label}: table in its box`);
      if (wrap.scrollWidth > wrap.clientWidth) failures.push(`${label}: the table scrolls sideways`);
      if (pageFits && doc.documentElement.scrollWidth > doc.documentElement.clientWidth) failures.push(`${label}: the page scrolls sideways`);
      near(columns[0] + columns[1], 36 + 58, `${label}: check box and picture columns`);
      Object.values(shares).forEach((share, i) => near(columns[i + 2], (tableWidth - 94) * share / 100, `${label}: column ${Object.keys(shares)[i]}`));

      page.mvFakeHost.commit('LoadJobs', [{ ...page.mvSample.jobRow(151, 0), ...long, t: page.mvSample.time(9999) }]);
      await waitFor(() => doc.querySelector(`tr[data-key="0:${long._id}"]`), 'the long row');
      equal(widths(), columns, `${label}: column widths with the long row`);
      const heights = rowHeights();
      if (heights.some((height) => height !== heights[1])) failures.push(`${label}: rows of heights ${[...new Set(heights)]}`);
      const cells = [...doc.querySelector(`tr[data-key="0:${long._id}"]`).cells].slice(2);
      for (const [i, cell] of cells.entries()) {
        const whole = cell.classList.contains('job-id') ? cell.firstChild.textContent : cell.textContent;
        if (cell.title !== whole) failures.push(`${label}: column ${i} title "${cell.title}" for "${whole}"`);
        const cut = page.getComputedStyle(cell).textOverflow === 'ellipsis' && cell.scrollWidth > cell.clientWidth;
        if (i !== 4 && i !== 5 && !cut) failures.push(`${label}: column ${i} is not cut with "…"`);
      }
      page.mvFakeHost.commit('DeleteJobs', [long._id]);
      await waitFor(() => !doc.querySelector(`tr[data-key="0:${long._id}"]`), 'the long row removed');
      equal(widths(), columns, `${label}: column widths after the long row`);
    }
  } finally {
    frame.remove();
  }
  equal(failures.slice(0, 6), [], 'layout');
});

test('behind another screen the job list takes no room and no clicks; back again it is as it was', async () => {
  await show('jobs');
  window.scrollTo(0, 0);
  const pane = $('.screen-jobs');
  const firstRow = () => $('table.jobs tbody tr').getBoundingClientRect();
  const before = firstRow();
  const shownTop = (element) => element.getBoundingClientRect().top;
  for (const screen of ['settings', 'job']) {
    await show(screen);
    const other = $(`.screen-${screen}`);
    equal(shownTop(other), $('.topbar').getBoundingClientRect().bottom, `${screen}: shown right below the top bar`);
    check(!$('table.jobs').checkVisibility(), `${screen}: the job list is not shown`);
    const hit = document.elementFromPoint(before.left + before.width / 2, before.top + before.height / 2);
    check(!hit || !pane.contains(hit), `${screen}: a click where the rows were does not reach them`);
    await show('jobs');
    check($('table.jobs').checkVisibility(), `back from ${screen}: the job list is shown`);
    equal(JSON.stringify(firstRow()), JSON.stringify(before), `back from ${screen}: the rows where they were`);
  }
});

test('the job table by keyboard: one row in the Tab order, arrows, Home and End move the focus, Enter opens', async () => {
  await show('jobs');
  const shownRows = () => $$('table.jobs tbody tr[data-key]');
  const stops = () => shownRows().filter((row) => row.tabIndex === 0).map((row) => row.dataset.key);
  const press = (key) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
  equal(stops(), [shownRows()[0].dataset.key], 'the first row is the table\'s stop');
  shownRows()[0].focus();
  const last = shownRows().length - 1;
  const steps = [['ArrowDown', 1], ['ArrowDown', 2], ['ArrowUp', 1], ['End', last], ['ArrowDown', last], ['Home', 0], ['ArrowUp', 0],
    ['ArrowDown', 1], ['ArrowDown', 2]];
  for (const [key, at] of steps) {
    press(key);
    const focused = shownRows().indexOf(document.activeElement);
    equal([focused, stops()], [at, [shownRows()[at].dataset.key]], `${key} to row ${at}`);
  }

  // A newer job arrives on top: the focus stays with its job, one row further down.
  const focusedKey = document.activeElement.dataset.key;
  host.commit('LoadJobs', [sample.jobRow(990, 0)]);
  await settle();
  equal(shownRows()[0].dataset.key, '0:job-000990', 'the new job on top');
  equal([document.activeElement.dataset.key, shownRows().indexOf(document.activeElement), stops()], [focusedKey, 3, [focusedKey]],
    'the focus with its job');
  press('Enter');
  const request = JSON.parse(lastCall('LoadJob')[0]);
  equal(`${request.thread}:${request.name}`, focusedKey, 'Enter opens the focused row\'s job');
  host.commit('DeleteJobs', { index: 0, ids: ['job-000990'] });
  await show('jobs');
  window.scrollTo(0, 0);   // the focus moved took the page down with it
});

test('opening a job loads it with its sheets and shows its record', async () => {
  $$('table.jobs tbody tr[data-key^="0:"]')[2].querySelector('td.job-id').click();
  await settle();
  const request = JSON.parse(lastCall('LoadJob')[0]);
  equal(Object.keys(request), ['initial', 'thread', 'name', 'sheetAndSide'], 'LoadJob members');
  equal([request.initial, request.thread, request.sheetAndSide], [false, 0, ''], 'LoadJob values');
  check(!$('.screen-job').hidden, 'job view shown');
  check($('.screen-job .spinner'), 'waiting for the job');

  host.commit('LoadCurrentJob', withSheets(sample.record(request.name, 9, false), [{ number: 1, side: 'Front' }, { number: 2, side: 'Back' }]));
  await settle();
  equal($$('.measurements tbody tr').length, 9, 'measurement rows');
  equal($('.measurement-no').textContent, 'measurement 9', 'newest measurement shown');
  equal($$('.sheets .chip').length, 3, 'whole job and two sheets');
  equal($$('.sections .card').length, 8, 'every value list has its section');
});

test('stepping and choosing measurements and sheets', async () => {
  $('.measurement .card-title button').click();
  await settle();
  equal(JSON.parse(lastCall('LoadMeasurementAround')[0]), { current: 9, isPlus: -1 }, 'previous');
  $('.measurements tbody tr[data-measurement="4"] td:nth-child(3)').click();
  await settle();
  equal(JSON.parse(lastCall('LoadMeasurementAround')[0]), { current: 4, isPlus: 0 }, 'a row shows its measurement');
  host.commit('LoadJobData_sheet', sample.scoring(state.currentJob.index._id, 4));
  await settle();
  equal($('.measurement-no').textContent, 'measurement 4', 'stepped-to measurement');
  equal($('.measurements tr.open').dataset.measurement, '4', 'its row marked');
  $$('.sheets .chip')[2].click();
  await settle();
  equal(JSON.parse(lastCall('LoadJob')[0]).sheetAndSide, '2Back', 'a sheet loads with its sheet and side');
  host.commit('LoadCurrentJob', { ...sample.record(state.openJob.name, 9, true), sheetData: { number: 2, side: 'Back' } });
  await settle();
});

test('a live reload of the open job keeps the view and shows the new measurement', async () => {
  const { index, sheetData } = state.currentJob;
  host.commit('LoadCurrentJob', { ...sample.record(index._id, 10, true), sheetData });
  await settle();
  equal($$('.measurements tbody tr').length, 10, 'new measurement listed');
  check(!$('.screen-job').hidden, 'still on the job');
});

test('the open job is live only while its host answers; a host read anew has its rows replaced', async () => {
  const live = () => !$('.job-header .live').hidden;
  const listed = state.jobs.sorted.map((entry) => entry.row);
  const ofHost = () => state.jobs.countOf(0);
  const rowsBefore = ofHost();
  check(live(), 'live while the host answers');
  host.commit('SetHostDown', '127.0.0.2');
  await settle();
  check(!live(), 'not live while the host is down');
  host.commit('SetHostUp', JSON.stringify({ ip: '127.0.0.2', index: 0, resumed: true }));
  await settle();
  check(live(), 'live again when the host answers');
  equal(ofHost(), rowsBefore, 'a host that goes on keeps its rows');

  host.commit('SetHostUp', JSON.stringify({ ip: '127.0.0.2', index: 0 }));
  host.commit('LoadJobs', rows(3, 1));
  await settle();
  equal(ofHost(), 3, 'the whole list read anew replaces the rows (deleted jobs are gone)');
  await show('jobs');
  equal($$('table.jobs tbody tr[data-key^="0:"]').length, 3, 'the table shows the new list');
  host.commit('LoadJobs', listed);
  await show('job');
});

test('CTP export sends the selected measurements of the job database', async () => {
  for (const n of ['3', '1']) {
    const box = $(`.measurements tr[data-measurement="${n}"] input`);
    box.checked = true;
    box.dispatchEvent(new Event('change'));
    await settle();
  }
  $$('.job-header button').find((b) => b.textContent.startsWith('export_ctp')).click();
  await settle();
  equal(JSON.parse(lastCall('ExportTVI')[0]), { [state.currentJob.index.db_name]: [1, 3] }, 'selection');
  equal(exportSelection({ index: {} }, new Set([1])), null, 'no database, no export');
  host.event('info_with_title', JSON.stringify({ title: '', message: 'Data for MorvenaTVI exported' }));
  await settle();
  check($('.notice.info').textContent.includes('Data for MorvenaTVI exported'), 'result shown');

  // Too few measurements: nothing was written, which must not read as an export.
  $$('.job-header button').find((b) => b.textContent.startsWith('export_ctp')).click();
  host.event('error_with_title', JSON.stringify({ title: 'Nothing exported to MorvenaTVI',
    message: 'Too few measurements for the ink positions of the press: nothing was exported.', export_status: 'insufficient_data' }));
  await settle();
  const notice = $$('.notice').at(-1);
  equal([notice.className, notice.querySelector('strong').textContent], ['notice error', 'ctp_nothing_exported'], 'shown as a failure');
  check(notice.textContent.includes('ctp_insufficient_data'), 'with the reason, in the page language');
  document.body.style.minWidth = '0';  // the page as wide as the window, its buttons in sight
  const overlaps = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
  const covered = $$('.job-header button').filter((button) => $$('.notice').some((n) => overlaps(n.getBoundingClientRect(), button.getBoundingClientRect())));
  document.body.style.minWidth = '';
  equal(covered.map((button) => button.textContent), [], 'notices leave the job\'s buttons free');
  for (const button of $$('.notice button')) button.click();
  await settle();
});

test('a job that cannot be opened shows why and the way back, with nothing of the job shown before', () => withLanguage('en', async () => {
  await show('jobs');
  const ids = $$('table.jobs tbody tr[data-key^="0:"]').slice(0, 2).map((row) => row.dataset.key.slice(2));
  const sheets = [{ number: 1, side: 'Front' }, { number: 2, side: 'Back' }];
  const openRow = async (id) => {
    $(`table.jobs tbody tr[data-key="0:${id}"] td.job-id`).click();
    await settle();
  };
  const cases = [
    { label: 'another job', open: () => openRow(ids[1]), failed: ids[1] },
    { label: 'another sheet of the job', open: async () => { $$('.sheets .chip')[2].click(); await settle(); }, failed: `${ids[0]} · ${t('sheet')} 2 ${t('side_Back')}` },
  ];
  for (const { label, open, failed } of cases) {
    await openRow(ids[0]);
    host.commit('LoadCurrentJob', withSheets(sample.record(ids[0], 9, false), sheets));
    await settle();
    check($('.job-header .live') && $('.job-header').textContent.includes(ids[0]), `${label}: the first job shown`);
    const notices = state.notices.length;
    await open();
    host.commit('LoadCurrentJob', withSheets(sample.record(ids[0], 10, true), sheets));  // the first job, reloaded live
    host.event('error', 'Report is not available for selected job');
    await settle();
    const failure = $('.screen-job .job-failure');
    check(failure, `${label}: the failure shown`);
    equal(failure.querySelector('h2').textContent, t('job_not_opened', { job: failed }), `${label}: which job`);
    equal(failure.querySelector('.failed').textContent, 'Report is not available for selected job', `${label}: why`);
    equal([$('.job-header'), $('.live'), $('.sheets'), $('.measurements'), $('.sections')], [null, null, null, null, null],
      `${label}: no header, Live badge, sheets or values of the job before`);
    equal($$('.screen-job button').map((button) => button.textContent), [t('back_to_job_list')], `${label}: no report, no export`);
    equal(state.notices.length, notices, `${label}: told once, in the view`);
    failure.querySelector('button').click();
    await settle();
    check(!$('.screen-jobs').hidden && $('.screen-job').hidden, `${label}: back to the list`);
  }
}));

test('a job whose press does not answer says so and opens when the press is back', () => withLanguage('en', async () => {
  await show('jobs');
  const id = $('table.jobs tbody tr[data-key^="0:"]').dataset.key.slice(2);
  const note = () => $('.job-failure .press-down')?.textContent ?? null;
  const cases = [
    { label: 'press answering', report: ['SetHostUp', JSON.stringify({ ip: '127.0.0.2', index: 0, resumed: true })], told: null },
    { label: 'press down', report: ['SetHostDown', '127.0.0.2'], told: t('job_press_down', { host: 'Speedmaster XL' }) },
  ];
  for (const { label, report, told } of cases) {
    host.commit(...report);
    await show('jobs');
    $(`table.jobs tbody tr[data-key="0:${id}"] td.job-id`).click();
    host.event('error', 'Report is not available for selected job');
    await settle();
    equal($('.job-failure .failed')?.textContent, 'Report is not available for selected job', `${label}: the loader's reason`);
    equal(note(), told, `${label}: what is told of the press`);
  }
  host.commit('SetHostUp', JSON.stringify({ ip: '127.0.0.2', index: 0, resumed: true }));
  await settle();
  equal(note(), null, 'the press is back');
  host.commit('LoadCurrentJob', sample.record(id, 9, true));  // the program loads the open job again
  await settle();
  check($('.job-header')?.textContent.includes(id), 'the job opens');
}));

test('header, sheets, values and the report always belong to the one job shown', () => withLanguage('en', async () => {
  const [first, second] = $$('table.jobs tbody tr[data-key^="0:"]').slice(0, 2).map((row) => row.dataset.key.slice(2));
  const sheets = [{ number: 1, side: 'Front' }, { number: 2, side: 'Back' }];
  const reportedSheet = async () => {
    await openDialog();
    createButton().click();
    await settle();
    host.event('PDF_Complete', '');
    await closeDialog();
    return JSON.parse(lastCall('PrintPDF')[0]).sheetAndSide;
  };
  loadJob(0, first);
  host.commit('LoadCurrentJob', withSheets(sample.record(first, 9, false), sheets));
  await settle();
  $$('.sheets .chip')[2].click();  // sheet 2 Back is asked for; the whole job stays shown until it comes
  await settle();
  host.commit('LoadCurrentJob', sample.record(first, 10, true));  // a live reload of the whole job: not the sheet
  host.commit('LoadJobData_sheet', sample.scoring(second, 3));    // a measurement of another job
  await settle();
  equal([$$('.measurements tbody tr').length, $('.measurement-no').textContent], [9, `${t('measurement')} 9`], 'only answers of the job shown');
  equal(await reportedSheet(), '', 'the report is of what is shown');
  host.commit('LoadCurrentJob', { ...withSheets(sample.record(first, 9, true), sheets), sheetData: { number: 2, side: 'Back' } });
  await settle();
  equal($('.sheets .chip.active').textContent, `${t('sheet')} 2 ${t('side_Back')}`, 'the sheet shown');
  equal(await reportedSheet(), '2Back', 'a report of the sheet shown');

  loadJob(1, second);
  host.commit('LoadCurrentJob', sample.record(first, 11, true));
  await settle();
  check(!$('.job-header') && $('.screen-job .spinner'), 'another job: nothing of the first while it loads');
  host.commit('LoadCurrentJob', withSheets(sample.record(second, 4, false), [{ number: 3, side: 'Front' }]));
  await settle();
  equal($$('.sheets .chip').map((chip) => chip.textContent), [t('whole_job'), `${t('sheet')} 3 ${t('side_Front')}`], 'its own sheets');
  check($('.job-header').textContent.includes(second), 'its own header');
  $$('.sheets .chip')[1].click();
  equal(JSON.parse(lastCall('LoadJob')[0]), { initial: false, thread: 1, name: second, sheetAndSide: '3Front' }, 'a sheet of it, from its host');
  host.commit('LoadCurrentJob', { ...sample.record(second, 4, false), sheetData: { number: 3, side: 'Front' } });
  await settle();
}));

test('odd job records never break the view', async () => {
  const odd = [
    {},
    { index: null, measurementsList: null, sheet: null, density: 'x', dotgain: [{ key: 'Cyan', value: 3 }] },
    { index: { _id: 'j' }, measurementsList: [{ key: 'a' }, null, { value: {} }], measurementsScores: [], tags: 5,
      inktargets: [], colorimetric: [{ key: ['a', 'b'], value: { target: null } }], sheet: { scores: 'x', solids: [null, 1] } },
  ];
  for (const record of odd) {
    loadJob(0, String(record.index?._id ?? ''));
    host.commit('LoadCurrentJob', record);
    await settle();
    check($('.screen-job .job-header'), `rendered ${JSON.stringify(record).slice(0, 40)}`);
  }
  equal(shownMeasurement({ measurementsList: [{ key: 2 }, { key: 5 }] }), 5, 'newest when no scoring document');
  equal(shownMeasurement({ sheet: { number: 3 } }), 3, 'the scoring document wins');
  equal(labToCss([50, 0, 0]), 'rgb(119, 119, 119)', 'mid grey');
  equal(labToCss({ L: 'x' }), null, 'no colour for no value');
});

test('report request: job or sheet report, mail settings only with recipients', () => {
  const record = { index: { _id: 'job-1' } };
  const templates = [{ name: 'A' }, { name: 'B', paper: 'A3' }];
  const base = { template: 1, number: '4', email: '', smtp_host: 'mail.local', smtp_port: '25', smtp_use_authentication: true, smtp_user: 'u', smtp_password: 'p', smtp_from: 'r@x' };
  const cases = [
    [{ ...base, reportType: 'Job report' }, { reportType: 'Job report', number: 0, job: 'job-1', sheetAndSide: '1Front', templateObject: templates[1], email: '' }],
    [{ ...base, reportType: 'Sheet report', email: ' a@b, c@d ' }, { reportType: 'Sheet report', number: 4, job: 'job-1', sheetAndSide: '1Front', templateObject: templates[1], email: 'a@b, c@d',
      smtp_host: 'mail.local', smtp_port: 25, smtp_use_authentication: true, smtp_user: 'u', smtp_password: 'p', smtp_from: 'r@x' }],
  ];
  for (const [draft, expected] of cases) equal(buildPrintRequest(draft, record, templates, '1Front'), expected, draft.reportType);
});

test('the report dialog sends PrintPDF and shows progress and the file', async () => {
  loadJob(0, 'job-000250');
  host.commit('LoadCurrentJob', sample.record('job-000250', 9, false));
  await settle();
  $('.job-header button.primary').click();
  await settle();
  $$('.dialog-box .actions button.primary')[0].click();
  await settle();
  const request = JSON.parse(lastCall('PrintPDF')[0]);
  equal([request.reportType, request.job, request.templateObject.name], ['Job report', 'job-000250', 'Daily'], 'request');
  check(!('smtp_password' in request), 'no mail settings without recipients');
  host.event('printprogress:40', '');
  await settle();
  equal($('.dialog-box .progress .bar').style.width, '40%', 'progress');
  check($('.dialog-box .progress').getBoundingClientRect().height > 0, 'progress bar in sight');
  host.event('PDF_Complete', '/home/u/job-000250.pdf');
  await settle();
  equal($('.dialog-box code.path').textContent, '/home/u/job-000250.pdf', 'file shown');
  $$('.dialog-box .print-progress button')[1].click();
  equal(lastCall('SelectFileInFolder'), ['/home/u/job-000250.pdf'], 'show in folder');
  $$('.dialog-box .actions button').find((b) => b.textContent === t('close')).click();
  await settle();
});

test('the report dialog belongs to its job: opening another job or failing to closes it, with the report made', async () => {
  const opened = async (name) => {
    loadJob(0, name);
    host.commit('LoadCurrentJob', sample.record(name, 3, false));
    await settle();
  };
  const reportOf = async (name) => {
    await opened(name);
    await openDialog();
    createButton().click();
    host.event('PDF_Complete', `/home/u/${name}.pdf`);
    await settle();
    equal($('.dialog-box code.path')?.textContent, `/home/u/${name}.pdf`, 'the report made');
  };
  const ways = [
    ['another job opened', () => loadJob(0, 'job-000248')],
    ['another job opened before its record came', () => loadJob(1, 'job-000249')],
    ['the job failing to load again', () => { loadJob(0, 'job-000249'); host.event('error', 'Error loading report job: gone'); }],
  ];
  for (const [way, leave] of ways) {
    await reportOf('job-000249');
    await leave();
    await settle();
    check(!$('.dialog-box'), `closed: ${way}`);
  }
  await opened('job-000248');
  await openDialog();
  check(!$('.dialog-box code.path') && !$('.dialog-box .print-progress .progress'), 'the next job\'s dialog shows no report of the job before');
  await opened('job-000248');
  check($('.dialog-box'), 'the same job read again keeps its dialog');
  await closeDialog();
});

test('live updates leave the report dialog as the user left it: typed text, open section, focus', async () => {
  const name = state.currentJob.index._id;
  await openDialog();
  const email = dialogField('email_to');
  type(email, 'buyer@customer.example');
  $('.dialog-box details summary').click();
  const server = dialogField('smtp_host');
  type(server, 'mail.shop');
  host.commit('LoadCurrentJob', sample.record(name, 10, true));
  host.commit('LoadConfig', { ...state.config });
  await settle();
  host.commit('LoadCurrentJob', sample.record(name, 11, true));
  await settle();
  check(dialogField('email_to') === email && email.isConnected, 'the same field');
  equal([email.value, server.value], ['buyer@customer.example', 'mail.shop'], 'typed text');
  check($('.dialog-box details').open, 'mail server section still open');
  check(document.activeElement === server, 'focus stays in the field');
  await closeDialog();
});

test('an open dialog holds the focus: Tab goes round its controls, nothing behind takes it, closing gives it back', async () => {
  const opener = $('.job-header button.primary');
  opener.focus();
  opener.click();
  await settle();
  const controlsOf = (box) => [...box.querySelectorAll('button, input, select, summary')]
    .filter((control) => !control.disabled && control.checkVisibility());
  const press = (shiftKey) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true }));
  const round = (box, shiftKey) => {
    const controls = controlsOf(box);
    const visited = [];
    for (let i = 0; i < controls.length; i += 1) {
      press(shiftKey);
      visited.push(controls.indexOf(document.activeElement));
    }
    return visited;
  };
  const box = $('.dialog-box');
  check(document.activeElement === box.querySelector('.form select'), 'the focus starts on the report type');
  const count = controlsOf(box).length;
  const start = controlsOf(box).indexOf(document.activeElement);
  const forward = Array.from({ length: count }, (_, i) => (start + 1 + i) % count);
  equal(round(box, false), forward, 'Tab visits every control once and comes back');
  equal(round(box, true), Array.from({ length: count }, (_, i) => (start - 1 - i + count) % count), 'Shift+Tab the other way round');

  for (const behind of [$('.sheets .chip'), $('[data-screen="settings"]')]) {
    behind.focus();
    check(box.contains(document.activeElement), `${behind.textContent}: the focus goes back into the dialog`);
  }

  // The title bar stays above the dialog: its window buttons take clicks, its screen tabs do not.
  const hitAt = (element) => {
    const area = element.getBoundingClientRect();
    return document.elementFromPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2);
  };
  document.body.style.minWidth = '0';  // the page as wide as the window, the title bar's buttons in sight
  window.scrollTo(0, 0);
  try {
    equal([$('.topbar .icon.close'), $('.topbar .icon')].map((button) => hitAt(button) === button), [true, true], 'window buttons');
    check(!hitAt($('[data-screen="settings"]'))?.closest('button'), 'no screen tab');
  } finally {
    document.body.style.minWidth = '';
  }

  // A question over the dialog holds the focus until it is answered, then the dialog again.
  const inDialog = $('.dialog-box input[type="text"]');
  inDialog.focus();
  host.event('CloseDuringReport');
  await settle();
  const question = $('.close-question');
  check(document.activeElement === question.querySelector('button.primary'), 'the question takes the focus');
  equal(round(question, false).map((at) => controlsOf(question)[at].className), ['danger', 'primary'], 'Tab stays in the question');
  question.querySelector('button.primary').click();
  await settle();
  check(document.activeElement === inDialog, 'back where it was in the dialog');
  await closeDialog();
  check(document.activeElement === opener, 'back on the button that opened the dialog');

  // Another language builds the dialog anew: the new one takes the focus.
  await openDialog();
  const before = $('.dialog-box');
  host.commit('setLanguage', { ...state.language });
  await settle();
  check($('.dialog-box') !== before && $('.dialog-box').contains(document.activeElement), 'a dialog built anew takes the focus');
  await closeDialog();
});

test('recipients start empty for every report; the mail server is remembered without its password', async () => {
  localStorage.setItem('mvreport.mail', JSON.stringify({ smtp_host: 'old.host', email: 'other@customer.example' }));
  await openDialog();
  equal([dialogField('email_to').value, dialogField('smtp_host').value], ['', 'old.host'], 'recipients of an earlier version dropped');
  type(dialogField('email_to'), 'first@customer.example');
  dialogField('smtp_host').value = '';
  type(dialogField('smtp_host'), 'mail.shop');
  type(dialogField('smtp_password'), 'secret');
  createButton().click();
  await settle();
  const request = JSON.parse(lastCall('PrintPDF')[0]);
  equal([request.email, request.smtp_host, request.smtp_password], ['first@customer.example', 'mail.shop', 'secret'], 'request');
  host.event('PDF_Complete', '');
  await settle();
  await closeDialog();
  await openDialog();
  equal([dialogField('email_to').value, dialogField('smtp_host').value, dialogField('smtp_password').value], ['', 'mail.shop', ''],
    'next report: no recipients, the server kept');
  const stored = localStorage.getItem('mvreport.mail');
  check(!stored.includes('customer.example') && !stored.includes('secret'), `nothing of the recipients or password stored: ${stored}`);
  await closeDialog();
});

test('a failed report or mail ends the wait: the dialog says so and Create works again', async () => {
  await openDialog();
  createButton().click();
  await settle();
  check(createButton().disabled, 'Create waits for the report');
  log('Error generating PDF report.');
  await settle();
  check(!createButton().disabled, 'Create works again after a failed report');
  equal($('.dialog-box .print-progress .failed')?.textContent, 'report_failed', 'failure shown');
  host.event('PDF_Complete', '');  // a report whose joining failed still completes
  await settle();
  check(!$('.dialog-box .print-progress .kept-report') && !$('.dialog-box .print-progress code.path'), 'no report claimed');

  type(dialogField('email_to'), 'buyer@customer.example');
  createButton().click();
  await settle();
  host.event('PDF_Complete', '/home/u/job.pdf');
  log('Starting to send email...');
  log('Error sending email.');
  await settle();
  check(!createButton().disabled, 'Create works again after a failed mail');
  equal($('.dialog-box .print-progress .failed')?.textContent, 'mail_failed', 'mail failure shown');
  await closeDialog();
});

test('one report at a time: the dialog opened again shows the report under way and Create waits for it', async () => {
  await openDialog();
  createButton().click();
  host.commit('SetReportState', { underWay: true, choosingFile: true });
  await settle();
  equal($('.dialog-box .choosing-file')?.textContent, 'report_choose_file', 'the open save dialog is named, not 0 %');
  await closeDialog();
  await openDialog();
  check(createButton().disabled, 'Create waits while the save dialog is open');
  host.commit('SetReportState', { underWay: true, choosingFile: false });
  host.event('printprogress:50', '');
  await settle();
  equal($('.dialog-box .progress .bar')?.style.width, '50%', 'the report under way in sight');
  host.event('PDF_Complete', '/home/u/job.pdf');
  await settle();
  check(createButton().disabled, 'Create waits while the host says the report is under way (its mail)');
  host.commit('SetReportState', { underWay: false, choosingFile: false });
  await settle();
  check(!createButton().disabled, 'Create works once the report is over');
  for (const [why, text] of [['choosingFile', 'report_refused_choosing_file'], ['underWay', 'report_refused_under_way']]) {
    host.event('PDF_Refused', why);
    await settle();
    equal(state.notices.at(-1)?.message, text, `a refused request is told: ${why}`);
  }
  await closeDialog();
});

test('live updates leave the job view where it was: scroll positions and focus', async () => {
  const name = state.currentJob.index._id;
  host.commit('LoadCurrentJob', sample.record(name, 40, true));
  await settle();
  const list = $('.table-wrap.measurements');
  list.scrollTop = 200;
  const box = $('.measurements tr[data-measurement="30"] input');
  box.focus();
  window.scrollTo(0, 300);
  // Where the rows in sight stand: a row added above them must not move them.
  const inSight = () => [box.getBoundingClientRect().top, window.scrollY];
  const before = inSight();
  check(list.scrollTop > 0 && window.scrollY > 0, 'the view can scroll');
  host.commit('LoadCurrentJob', sample.record(name, 41, true));
  await settle();
  equal($$('.measurements tbody tr').length, 41, 'new measurement listed');
  check($('.table-wrap.measurements') === list && list.scrollTop >= 200, 'the list stays scrolled');
  equal(inSight(), before, 'the rows in sight stay where they were');
  check(document.activeElement === box, 'focused checkbox keeps its focus');
  window.scrollTo(0, 0);
});

test('numbers in one column share their decimals', async () => {
  const record = sample.record(state.currentJob.index._id, 41, true);
  record.density = [{ key: 'Cyan', value: { average: 1, count: 4 } }, { key: 'Black', value: { average: 1.8, count: 12 } }];
  host.commit('LoadCurrentJob', record);
  await settle();
  const table = $$('.sections .card').find((card) => card.textContent.startsWith('density')).querySelector('table');
  const cells = [...table.querySelectorAll('tbody tr')].map((row) => [...row.querySelectorAll('td.num')].map((td) => td.textContent));
  equal(cells, [['1.00', '4'], ['1.80', '12']], 'averages with two decimals, counts whole');
});

test('without a chosen file the report dialog says where the report stays and why, and opens or shows it', async () => {
  const kept = '/var/lib/Kaldo/report/printout/merged.pdf';
  const cases = [
    { event: 'PDF_NoSaveDialog', why: 'report_no_save_dialog', other: 'report_save_cancelled' },
    { event: 'PDF_SaveCancelled', why: 'report_save_cancelled', other: 'report_no_save_dialog' },
  ];
  await openDialog();
  for (const c of cases) {
    createButton().click();
    await settle();
    host.event(c.event, kept);
    host.event('PDF_Complete', '');
    await settle();
    const notice = $('.dialog-box .kept-report');
    check(notice, `${c.event}: notice shown`);
    check(notice.textContent.includes(c.why) && !notice.textContent.includes(c.other), `${c.event}: says why it stays there`);
    equal(notice.querySelector('code.path').textContent, kept, `${c.event}: path of the report`);
    const [open, showInFolder] = notice.querySelectorAll('button');
    open.click();
    equal(lastCall('ExecuteFile'), [kept], `${c.event}: open`);
    showInFolder.click();
    equal(lastCall('SelectFileInFolder'), [kept], `${c.event}: show in folder`);
  }

  createButton().click();  // the next report goes where a dialog put it: no notice
  await settle();
  host.event('PDF_Complete', '/home/u/job-000250.pdf');
  await settle();
  check(!$('.dialog-box .kept-report'), 'no notice after a dialog');
  await closeDialog();
});

test('errors of the host appear as notices', async () => {
  const before = state.notices.length;
  host.event('error', 'Report is not available for selected job');
  host.event('error_with_title', JSON.stringify({ title: 'Error exporting data to MorvenaTVI', message: 'No inks found or no TVI data available.' }));
  await settle();
  const texts = $$('.notice.error').map((notice) => notice.textContent);
  check(texts.some((text) => text.includes('Report is not available for selected job')), 'loader error');
  check(texts.some((text) => text.includes('Error exporting data to MorvenaTVI') && text.includes('No inks found')), 'titled error');
  check(state.notices.length <= 5 && state.notices.length >= Math.min(5, before + 2), 'notices kept');
  for (const button of $$('.notice button')) button.click();
  await settle();
  equal($$('.notice').length, 0, 'dismissed');
});

test('subnet scan: progress, cancel and adding a found workstation to the hosts', async () => {
  await show('settings');
  $('.scan button').click();
  equal(host.calls('SearchForIPs').length, 1, 'scan started');
  host.commit('SetSearchingIP', '127.0.0.10');
  host.commit('SetIPResults', JSON.stringify({ total: 254, current: 2, available: [{ ip: '127.0.0.44', press: 'Press 4' }, { ip: '127.0.0.45' }, { ip: '127.0.0.46', accountNeeded: true }] }));
  await settle();
  $('.scan button.danger').click();
  equal(host.calls('CancelSearchForIPs').length, 1, 'cancel');
  host.event('FinishedIPSearch', '');
  await settle();
  equal($$('.scan .found tr').map((row) => row.children[1].textContent), ['Press 4', '–', 'scan_account_needed'],
    'found workstations listed, one that asks for an account said so');
  $('.scan .found tr button').click();
  await settle();
  $$('.settings-grid .card')[0].querySelector('button.primary').click();
  await settle();
  const saved = JSON.parse(lastCall('SaveConfig')[0]);
  equal(saved.remote_hosts, [{ name: 'Speedmaster XL', ip: '127.0.0.2' }, { name: 'Rapida 106', ip: '127.0.0.3' }, { name: 'Press 4', ip: '127.0.0.44' }], 'saved hosts');
  equal(saved.piechart_past_days, 3, 'the rest of the document kept');
  equal(JSON.parse(lastCall('ReloadRemoteHosts')[0]).remote_hosts.length, 3, 'applied');
  equal(state.jobs.size, 0, 'the job list starts again');
  equal(cleanHosts([{ name: ' a ', ip: ' 1.2.3.4 ' }, { ip: '' }, { ip: '1.2.3.4' }]), [{ name: 'a', ip: '1.2.3.4' }], 'clean host list');
});

test('an applied host list, not saved, names the cards, rows and thumbnails of its hosts', async () => {
  host.commit('LoadConfig', sample.config);   // saved: Speedmaster XL 127.0.0.2, Rapida 106 127.0.0.3
  await show('settings');
  const card = () => $$('.settings-grid .card')[0];
  const button = (text) => [...card().querySelectorAll('button')].find((b) => b.textContent === text);
  button(t('remove')).click();                 // the first host goes
  await settle();
  button(t('add_host')).click();
  await settle();
  const [name, ip] = [...card().querySelectorAll('tbody tr:last-child input')];
  name.value = 'Press 5';
  name.dispatchEvent(new Event('input'));
  ip.value = '127.0.0.55';
  ip.dispatchEvent(new Event('input'));
  const saves = host.calls('SaveConfig').length;
  button(t('apply')).click();
  equal(JSON.parse(lastCall('ReloadRemoteHosts')[0]).remote_hosts, [{ name: 'Rapida 106', ip: '127.0.0.3' }, { name: 'Press 5', ip: '127.0.0.55' }], 'applied');
  equal(host.calls('SaveConfig').length, saves, 'not saved');
  host.commit('SetHostUp', JSON.stringify({ ip: '127.0.0.3', index: 0 }));
  host.commit('SetHostUp', JSON.stringify({ ip: '127.0.0.55', index: 1 }));
  host.commit('SetJobsCount', { ip: '127.0.0.3', count: 1, total: 1, lastjob: '' });
  host.commit('LoadJobs', [{ ...sample.jobRow(2, 0), a: 1 }]);
  host.commit('SetJobsCount', { ip: '127.0.0.55', count: 1, total: 1, lastjob: '' });
  host.commit('LoadJobs', [{ ...sample.jobRow(1, 1), a: 1 }]);
  await show('jobs');
  equal($$('.host-card .host-name').map((cell) => cell.textContent), ['Rapida 106', 'Press 5'], 'cards of the applied hosts');
  equal($$('.host-card').map((cell) => cell.className), ['host-card host-up', 'host-card host-up'], 'both up');
  const labels = ['0:job-000002', '1:job-000001'].map((key) => {
    const row = $(`table.jobs tbody tr[data-key="${key}"]`);
    return [row.querySelector('td.job-id .sub').textContent, new URL(row.querySelector('img.thumb').src).host];
  });
  equal(labels, [['Rapida 106', '127.0.0.3:5984'], ['Press 5', '127.0.0.55:5984']], 'row labels and thumbnail hosts');
  await show('settings');
});

test('settings that cannot be saved: the band says why until the file reads or is replaced after a question that says what is lost', () => withLanguage('en', async () => {
  host.commit('LoadConfig', sample.config);
  await settle();
  const file = '/data/config/morvena-central/config-report.json';
  const reason = `${file}: line 3, column 1: syntax error`;
  const copy = `${file}.unreadable`;
  host.commit('SetConfigUnsaved', { file, reason, copy });
  await settle();
  const band = () => $('.config-unsaved');
  check(band()?.textContent.includes(file) && band().textContent.includes(reason), 'the band names the file and why');
  const question = () => $('.replace-config-question');
  const answers = () => $$('.replace-config-question button');
  const replaces = host.calls('ReplaceConfig').length;
  for (const confirm of [false, true]) {
    band().querySelector('button').click();
    await settle();
    check(question()?.textContent.includes(t('config_replace_loses', { file })), 'the question says what is lost');
    check(question().textContent.includes(copy), 'and where its content stays');
    answers()[confirm ? 0 : 1].click();
    await settle();
    equal([question(), host.calls('ReplaceConfig').length], [null, replaces + (confirm ? 1 : 0)], `answered ${confirm}`);
  }
  equal(JSON.parse(lastCall('ReplaceConfig')[0]), state.config, 'replaced by what the settings show');
  check(band(), 'the band stays until the host says the settings are saved');

  // The file was mended and read: its hosts serve the job list from now on.
  host.commit('LoadConfig', { ...sample.config, remote_hosts: [{ name: 'Mended', ip: '127.0.0.66' }] });
  host.event('ConfigReadAgain');
  host.commit('SetConfigUnsaved', {});
  await settle();
  equal([band(), state.appliedHosts], [null, [{ name: 'Mended', ip: '127.0.0.66' }]], 'saved, and the mended hosts in use');
  host.commit('LoadConfig', sample.config);
  host.event('ConfigReadAgain');
  await settle();
}));

test('the settings offer every language file by its own name, the one in use chosen, and say why a file cannot be loaded', async () => {
  const asked = host.calls('ListLanguages').length;
  await show('settings');
  equal(host.calls('ListLanguages').length, asked + 1, 'the language files are listed anew as the settings open');
  const select = () => $('.settings-grid select');
  const offered = () => [...select().options].map((option) => `${option.value}=${option.textContent}${option.selected ? ' (chosen)' : ''}`);
  host.commit('SetLanguages', [{ code: 'de', name: 'Deutsch' }, { code: 'en', name: 'English' }, { code: 'ja', name: '日本語' },
    { code: 'pt', name: '' }, { code: 'xx', error: 'Error loading language: parse error at line 1' }, { name: 'no code' }]);
  const cases = [
    ['ja', ['de=Deutsch', 'en=English', 'pt=pt', 'ja=日本語 (chosen)']],
    ['en', ['de=Deutsch', 'en=English (chosen)', 'pt=pt', 'ja=日本語']],
    ['fr', ['fr=fr (chosen)', 'de=Deutsch', 'en=English', 'pt=pt', 'ja=日本語']],
  ];
  for (const [inUse, expected] of cases) {
    host.commit('LoadConfig', { ...sample.config, language: inUse });
    await settle();
    equal(offered(), expected, `${inUse} in use`);
  }
  equal($('.language-errors').textContent, 'xx: Error loading language: parse error at line 1', 'why a file cannot be loaded');
  await withLanguage('de', async () => {
    check($('.language-errors').textContent.startsWith('xx: Fehler beim Laden der Sprache: '), 'said in the page language');
  });
  select().value = 'ja';
  select().dispatchEvent(new Event('change'));
  equal(lastCall('SetLanguage'), ['ja'], 'an added language chosen');
  host.commit('LoadConfig', sample.config);
  await settle();
});

test('settings operations: language, monitor, templates and the logo folder', async () => {
  const language = $('.settings-grid select');
  language.value = 'de';
  language.dispatchEvent(new Event('change'));
  equal(lastCall('SetLanguage'), ['de'], 'SetLanguage');
  const monitor = $$('.settings-grid .form .inline')[0];
  monitor.querySelector('input').value = '2';
  monitor.querySelector('button').click();
  equal(lastCall('SetActiveMonitor'), ['2'], 'SetActiveMonitor');
  const templates = $('.templates');
  templates.querySelector('input.medium').value = 'Weekly';
  $$('.templates .actions button')[0].click();
  equal(JSON.parse(lastCall('AddNewPDF')[0]), { originalName: '', name: 'Weekly' }, 'new template');
  $$('.templates .actions button')[2].click();
  equal(JSON.parse(lastCall('AddNewPDF')[0]), { originalName: 'Daily', name: '' }, 'delete template');
});

test('the company logo is chosen as an image file; a path that names none is not saved', async () => {
  const saves = host.calls('SaveConfig').length;
  $('.template-editor .inline button').click();
  equal(lastCall('FileBrowserDialogKaldo'), ['pdf-company-logo'], 'file picker');
  host.event('pathchanged-pdf-company-logo', '/srv/logos/acme.png');
  await settle();
  const logo = $('#pdf-company-logo');
  equal(logo.value, '/srv/logos/acme.png', 'picked file');
  const save = $('.template-editor .actions button.primary');
  check(!save.disabled && $('.template-editor .failed').hidden, 'an image file is fine');
  logo.value = '';
  type(logo, '/srv/logos/');
  check(save.disabled, 'a folder is no logo');
  check(!$('.template-editor .failed').hidden, 'the field says what is missing');
  save.click();
  equal(host.calls('SaveConfig').length, saves, 'nothing saved');
  type(logo, 'logo.png');
  check(!save.disabled, 'a typed image file is fine too');
  save.click();
  equal(JSON.parse(lastCall('SaveConfig')[0]).pdf_config[0].company_logo, '/srv/logos/logo.png', 'template saved with the logo file');
  const cases = [['/srv/logo.PNG', true], ['C:\\logos\\firm.jpeg', true], ['/srv/logos/', false], ['/srv/logos', false], ['/srv/.png', false]];
  for (const [path, expected] of cases) equal(isImageFile(path), expected, path);
});

test('a file chosen in its dialog fills its own field; the rest of the form keeps what was typed', async () => {
  const field = (label) => $$('.template-editor label').find((l) => l.textContent.startsWith(t(label))).querySelector('input, select');
  const values = () => [field('company_name').value, field('margin_mm').value, field('paper').value,
    $('.template-editor .checks input').checked, $('#pdf-company-logo').value];
  const editor = $('.template-editor');
  const section = $('.template-editor .checks input').checked;
  field('company_name').value = '';
  type(field('company_name'), 'Acme Print & Sons');
  field('margin_mm').value = '12.5';
  field('margin_mm').dispatchEvent(new Event('input', { bubbles: true }));
  field('paper').value = 'A3';
  field('paper').dispatchEvent(new Event('change'));
  $('.template-editor .checks input').click();
  const typed = ['Acme Print & Sons', '12.5', 'A3', !section];

  $('.template-editor .inline button').click();
  host.event('pathchanged-pdf-company-logo', '/srv/logos/acme-2.png');
  await settle();
  check($('.template-editor') === editor, 'the same form');
  equal(values(), [...typed, '/srv/logos/acme-2.png'], 'the logo field filled, nothing else changed');
  // The form built anew (another language, a setting saved elsewhere) keeps all of it.
  host.commit('setLanguage', { ...state.language });
  host.commit('LoadConfig', { ...state.config, ui_zoom_level: 1.1 });
  await settle();
  check($('.template-editor') !== editor, 'the form was built anew');
  equal(values(), [...typed, '/srv/logos/acme-2.png'], 'what was typed and chosen stays');
  $('.template-editor .actions button.primary').click();
  const saved = JSON.parse(lastCall('SaveConfig')[0]).pdf_config[0];
  equal([saved.company_name, saved.margin, saved.paper, saved.print_report.job_details, saved.company_logo],
    ['Acme Print & Sons', 12.5, 'A3', !section, '/srv/logos/acme-2.png'], 'saved as typed and chosen');
});

test('a scan on a computer without a network address tells the user', async () => {
  $('.scan button').click();
  host.commit('SetSearchingIP', 'No IP Address');
  await settle();
  host.event('FinishedIPSearch', '');
  await settle();
  const card = $('.scan');
  equal(card.querySelector('.failed')?.textContent, 'scan_no_address', 'told why nothing was searched');
  check(!card.textContent.includes('No IP Address'), 'no address text shown as an address');
  check(!card.querySelector('button.danger'), 'the scan has ended');
});

test('a workstation address is checked where it is typed; Save and Apply refuse one that is none', async () => {
  const cases = [['127.0.0.5', true], ['press-1.local', true], [' 192.168.0.10 ', true], ['127.0.0,5', false], ['127.0.0', false],
    ['256.1.1.1', false], ['127.0.0.5:5984', false], ['user@press', false], ['press_1', false], ['', false]];
  for (const [address, expected] of cases) equal(isWorkstationAddress(address), expected, `"${address}"`);
  equal([hostRowAccepted({ name: '', ip: '' }), hostRowAccepted({ name: 'Press 9', ip: '' })], [true, false], 'an empty row is left out, a named one needs its address');

  await show('settings');
  const card = () => $$('.settings-grid .card')[0];
  const button = (text) => [...card().querySelectorAll('button')].find((b) => b.textContent === t(text));
  button('add_host').click();
  await settle();
  const [name, address] = [...card().querySelectorAll('tbody tr:last-child input')];
  const note = () => card().querySelector('tbody tr:last-child .field-note');
  type(name, 'Press 9');
  type(address, '127.0.0,5');
  address.dispatchEvent(new Event('change'));
  check(!note().hidden && note().textContent === t('address_invalid'), 'a note at the field');
  check(note().parentNode === address.parentNode, 'beside the address');
  equal([button('apply').disabled, button('save').disabled], [true, true], 'Save and Apply refused');
  const [saves, applies] = [host.calls('SaveConfig').length, host.calls('ReloadRemoteHosts').length];
  button('apply').click();
  button('save').click();
  equal([host.calls('SaveConfig').length, host.calls('ReloadRemoteHosts').length], [saves, applies], 'nothing sent');

  address.value = '127.0.0.';
  type(address, '5');
  check(note().hidden && !address.classList.contains('invalid'), 'the note goes once the address is right');
  equal([button('apply').disabled, button('save').disabled], [false, false], 'Save and Apply offered again');
  button('save').click();
  equal(JSON.parse(lastCall('SaveConfig')[0]).remote_hosts.at(-1), { name: 'Press 9', ip: '127.0.0.5' }, 'saved');
  await settle();
});

test('in German the page shows dates, times, numbers, sheet sides and the program\'s texts in German', () => withLanguage('de', async () => {
  const name = 'job-000250';
  loadJob(0, name);
  const record = sample.record(name, 9, false);
  record.density[0].value.average = 1.83;
  host.commit('LoadCurrentJob', record);
  await settle();
  const germanDate = /^\d{2}\.\d{2}\.\d{4}, \d{2}:\d{2}$/;
  const row = $('.measurements tbody tr');
  equal(row.children[2].textContent, 'Bogen 1 Widerdruck', 'sheet side of a measurement');
  check(germanDate.test(row.children[3].textContent), `date of a measurement: ${row.children[3].textContent}`);
  const densityTable = $$('.sections .card').find((card) => card.textContent.startsWith(t('density'))).querySelector('tbody');
  equal(densityTable.querySelector('td.num').textContent, '1,83', 'a number');
  check(/aktualisiert \d{2}:\d{2}:\d{2}/.test($('.job-header .live').textContent), `time of the update: ${$('.job-header .live').textContent}`);
  host.commit('LoadJobs', rows(3, 1));
  await show('jobs');
  const dateCell = $('table.jobs tbody tr td:nth-of-type(7)');  // the date column
  check(germanDate.test(dateCell.textContent), `date in the job list: ${dateCell.textContent}`);

  const texts = [
    ['Report is not available for selected job', 'Für den gewählten Auftrag ist kein Bericht verfügbar'],
    ['Error loading report job: Error reading snapshot', 'Fehler beim Laden des Auftrags: Fehler beim Lesen der Auftragswerte'],
    ['Error getting jobs: Database server is stopped: Couldn\'t connect to server',
      'Fehler beim Abrufen der Aufträge: Der Datenbankserver ist nicht erreichbar: Couldn\'t connect to server'],
    ['Error sending email with SMTP: No recipient given', 'Fehler beim Senden der E-Mail über SMTP: Kein Empfänger angegeben'],
    ['Error saving config: not a workstation address: "127.0.0,5"',
      'Fehler beim Speichern der Einstellungen: keine Adresse eines Arbeitsplatzes: "127.0.0,5"'],
    ['Data for MorvenaTVI exported', 'Daten für MorvenaTVI exportiert'],
    ['Error on file pick: /home/u/logo.png', 'Fehler bei der Dateiauswahl: /home/u/logo.png'],
    ['Settings brought into range', 'Einstellungen in den nutzbaren Bereich gebracht'],
    ['These values could not be used and were replaced: ui_zoom_level 1000000000 → 5',
      'Diese Werte waren nicht nutzbar und wurden ersetzt: ui_zoom_level 1000000000 → 5'],
    ['Error loading language: Folder of another account: /tmp/Documents/Kaldo/lang',
      'Fehler beim Laden der Sprache: Ordner eines anderen Benutzerkontos, nicht verwendet: /tmp/Documents/Kaldo/lang'],
    ['A text of no program', 'A text of no program'],
  ];
  for (const [sent, shown] of texts) equal(programText(sent), shown, sent);

  // Each way they reach the page: a notice, a titled notice, the view of a job, a message box.
  host.event('error', 'Error loading measurement: Database server is stopped: timeout');
  host.event('info_with_title', JSON.stringify({ title: '', message: 'Data for MorvenaTVI exported' }));
  await settle();
  equal($$('.notice .notice-text div').map((text) => text.textContent),
    ['Fehler beim Laden der Messung: Der Datenbankserver ist nicht erreichbar: timeout', 'Daten für MorvenaTVI exportiert'], 'notices');
  for (const button of $$('.notice button')) button.click();
  $('table.jobs tbody tr td.job-id').click();
  host.event('error', 'Report is not available for selected job');
  await settle();
  equal($('.job-failure .failed').textContent, 'Für den gewählten Auftrag ist kein Bericht verfügbar', 'the view of a job');
  window.__mvShowMessage('Error saving config: disk full');
  const box = $('dialog.mv-message-box');
  equal([box.querySelector('p').textContent, box.querySelector('button').textContent],
    ['Fehler beim Speichern der Einstellungen: disk full', 'OK'], 'a message box');
  box.querySelector('button').click();

  // A text missing from the language file stays in the program's English; its reason is still told in German.
  const { program_error_saving_config: missing, ...lacking } = state.language;
  host.commit('setLanguage', lacking);
  await settle();
  equal(programText('Error saving config: not a workstation address: "x"'), 'Error saving config: keine Adresse eines Arbeitsplatzes: "x"', 'English where the file has no text');
  check(missing, 'the German file has the text');
  await show('jobs');
}));

/** The middle across the window of the character at `offset` of a text node. */
function characterX(node, offset) {
  const range = node.ownerDocument.createRange();
  range.setStart(node, offset);
  range.setEnd(node, offset + 1);
  const box = range.getBoundingClientRect();
  return (box.left + box.right) / 2;
}
/** Whether the characters at `offsets` (in reading order) stand one after the other in `direction`. */
function readsInOrder(node, offsets, direction) {
  const xs = offsets.map((offset) => characterX(node, offset));
  return xs.every((x, i) => i === 0 || (direction === 'rtl' ? x < xs[i - 1] : x > xs[i - 1]));
}

test('a right-to-left language runs the page right to left; a job\'s texts, dates and counts read in order either way', async () => {
  const job = 'עלון "שלום" A4';
  const press = 'מכונה 2 – Offset 74 A2';
  // The offsets in reading order of: the name's first word, its quoted word, "A4".
  const jobParts = [0, 6, 12];
  // The press's first word, "2", "–", then "Offset", "74", "A2", read left to right inside.
  const pressParts = [0, 6, 8];
  const pressLatin = [10, 17, 20];
  const cases = [
    // language file, page direction, the direction its dates read in
    [{ lang_code: 'he', jobs_shown: '{count} מתוך {total} עבודות' }, 'rtl', 'rtl'],
    [{ lang_code: 'ar', jobs_shown: '{count} من {total} مهمة' }, 'rtl', 'rtl'],
    [{ lang_code: 'ru', jobs_shown: '{count} из {total} заданий' }, 'ltr', 'ltr'],
    // The file's own direction wins; its dates, isolated, still read right to left.
    [{ lang_code: 'he', direction: 'ltr', jobs_shown: '{count} מתוך {total} עבודות' }, 'ltr', 'rtl'],
    [{ lang_code: 'en-US', direction: 'RTL', jobs_shown: '{count} of {total} jobs' }, 'rtl', 'ltr'],
  ];
  const frame = await pageInWindow(1920);
  const failures = [];
  try {
    const page = frame.contentWindow;
    const doc = frame.contentDocument;
    // The newest job: it is on the table's first page.
    const when = '2027-03-14T14:17:00';
    page.mvFakeHost.commit('LoadJobs', [{ ...page.mvSample.jobRow(151, 0), _id: job, p: press, t: when }]);
    const row = await waitFor(() => doc.querySelector(`tr[data-key="0:${CSS.escape(job)}"]`), 'the mixed row');
    for (const [language, pageDirection, dateDirection] of cases) {
      const label = `${language.lang_code}${language.direction ? ` (${language.direction})` : ''}`;
      page.mvFakeHost.commit('setLanguage', language);
      const counterWord = language.jobs_shown.split(' ')[1];
      await waitFor(() => doc.querySelector('.count').textContent.includes(counterWord), `${label} shown`);
      const directions = [doc.documentElement, doc.querySelector('table.jobs'), row.cells[2]].map((e) => page.getComputedStyle(e).direction);
      if (directions.some((d) => d !== pageDirection)) failures.push(`${label}: page, table and cell run ${directions}`);
      // The columns follow: the job's column stands at the page's start side of the customer's.
      const [jobHead, customerHead] = [...doc.querySelectorAll('table.jobs thead th')].slice(2, 4).map((th) => th.getBoundingClientRect().left);
      if ((jobHead < customerHead) !== (pageDirection === 'ltr')) failures.push(`${label}: job column at ${jobHead}, customer at ${customerHead}`);
      // So do the pager's arrows (their glyphs turn with the text): the way back at the start side.
      const pager = [...doc.querySelectorAll('.pager button')].map((button) => button.getBoundingClientRect().left);
      if (pager.length < 2 || (pager[0] < pager[pager.length - 1]) !== (pageDirection === 'ltr')) failures.push(`${label}: pager buttons at ${pager}`);

      const text = (cell) => cell.querySelector('bdi').firstChild;
      const dateNode = text(row.cells[6]);
      const parts = new page.Intl.DateTimeFormat(language.lang_code, { dateStyle: 'medium', timeStyle: 'short' }).formatToParts(new Date(when));
      const offsets = [];
      let at = 0;
      for (const part of parts) {
        if (['day', 'month', 'year'].includes(part.type)) offsets[['day', 'month', 'year'].indexOf(part.type)] = at;
        at += part.value.length;
      }
      if (dateNode.data !== parts.map((part) => part.value).join('')) failures.push(`${label}: date "${dateNode.data}"`);
      // Day, month and year as the language writes them: in its own order, each where it reads.
      const readingOrder = [...offsets].sort((a, b) => a - b);
      const counter = doc.querySelector('.count').firstChild;
      const total = counter.data.indexOf(' ', counter.data.indexOf(' ') + 1) + 1;
      const checks = [
        [`the date "${dateNode.data}"`, () => readsInOrder(dateNode, readingOrder, dateDirection)],
        [`the job "${job}"`, () => readsInOrder(text(row.cells[2]), jobParts, 'rtl')],
        [`the press "${press}"`, () => readsInOrder(text(row.cells[4]), pressParts, 'rtl') && readsInOrder(text(row.cells[4]), pressLatin, 'ltr')],
        [`the counter "${counter.data}"`, () => readsInOrder(counter, [0, total + counter.data.slice(total).search(/\S/)], pageDirection)],
      ];
      // A text in a font of another script is placed once that font is in.
      let outOfOrder = [];
      await waitFor(() => {
        outOfOrder = checks.filter(([, inOrder]) => !inOrder()).map(([what]) => what);
        return outOfOrder.length === 0;
      }, `${label} in order`, 3000).catch(() => failures.push(`${label}: ${outOfOrder.join(', ')} out of order`));
    }
  } finally {
    frame.remove();
  }
  equal(failures, [], 'directions');
});

test('a language whose locale writes Arabic-Indic digits writes every number of the job and its report in them', () => withLanguage('en', async () => {
  host.commit('setLanguage', { lang_code: 'ar-EG' });
  const name = 'job-000250';
  loadJob(0, name);
  const record = sample.record(name, 9, false);
  record.index.production_time = 4380000;
  host.commit('LoadCurrentJob', record);
  await show('job');
  // The job's own texts keep the digits they were given; every other digit is the locale's.
  const dataTexts = [record.index._id, record.index.name, record.index.db_name, record.index.customer, record.index.press,
    record.index.targetset, 'Press 1'];
  const latinDigitsIn = (content) => {
    let rest = content;
    for (const data of dataTexts) rest = rest.split(data).join('');
    // The report's texts, here their keys.
    rest = rest.replace(/pdf_[a-z0-9_]+/g, '');
    return rest.match(/.{0,12}[0-9].{0,12}/g) ?? [];
  };
  const screen = $('.screen-job').textContent;
  check(/[٠-٩]/.test(screen) && /[٠-٩]/.test($('.measurements tbody tr .score').textContent), `Arabic-Indic digits on the screen: ${screen.slice(0, 80)}`);
  equal(latinDigitsIn(screen), [], 'Latin digits on the job screen');

  host.commit('LoadJobs', [sample.jobRow(7, 0)]);
  await show('jobs');
  const jobRow = $('tr[data-key="0:job-000007"]');
  // Its date, score, sheets, sheets counted and production time.
  equal(latinDigitsIn([...jobRow.cells].slice(6).map((cell) => cell.textContent).join(' | ')), [], 'Latin digits in a job row');

  // The printed job report of the same job, every section on.
  setLanguage({ lang_code: 'ar-EG' });
  const all = Object.fromEntries(sectionKeys.map((key) => [key, true]));
  const report = h('div', {}, buildSections(reportModel(record, record.index, {}, 0), all)
    .flatMap((section) => section.blocks.map((block) => block.node ?? h('div', {}, block.columns.map((column) => column.head),
      block.rows.flat().map((value) => (value instanceof Node ? value : String(value)))))));
  const printed = report.textContent;
  check(/[٠-٩]/.test(printed), 'Arabic-Indic digits in the report');
  equal(latinDigitsIn(printed), [], 'Latin digits in the report');
}));

test('closing and minimising the program', async () => {
  $('.topbar .icon.close').click();
  $('.topbar .icon').click();
  equal([host.calls('CloseApplication').length, host.calls('MinimizeApplication').length], [1, 1], 'calls');
});

test('report layout: a page holds every row that fits, also where a row widens a column', () => {
  const body = document.createElement('div');
  document.body.append(body);
  // Now and then a long word widens the last column, so the middle one wraps on that page.
  const rows = Array.from({ length: 150 }, (_, i) =>
    [String(i + 1), 'a b c d e f g h', i % 13 === 7 ? 'W'.repeat(22) : 'x']);
  const expected = JSON.stringify(rows.map((row) => row[0]));
  const failures = [];
  try {
    // Page heights a pixel apart: some end just below a row, some just above.
    for (let height = 200; height < 240; height += 1) {
      body.style.cssText = `position:absolute;left:0;top:0;width:320px;height:${height}px;overflow:hidden;font:12px/1.3 sans-serif`;
      const pages = paginate([{ key: 't', title: 'Table', blocks: [tableBlock(null, [numberColumn('n'), textColumn('text'), textColumn('x')], rows)] }], body);
      const numbers = pages.flatMap((page) => page.flatMap((part) => [...part.querySelectorAll('tbody tr')]))
        .map((row) => row.firstChild.textContent);
      if (JSON.stringify(numbers) !== expected) failures.push(`${height} px: rows lost or repeated`);
      pages.forEach((page, p) => {
        body.replaceChildren(...page);
        const limit = body.getBoundingClientRect().bottom + 0.5;
        if (!page.every((part) => part.getBoundingClientRect().bottom <= limit)) failures.push(`${height} px: page ${p + 1} overflows`);
        if (p + 1 === pages.length) return;
        const part = page[page.length - 1];
        const next = pages[p + 1][0].querySelector('tbody tr').cloneNode(true);
        part.querySelector('tbody').append(next);
        if (part.getBoundingClientRect().bottom <= limit) failures.push(`${height} px: page ${p + 1} had room for the next row`);
        next.remove();
      });
      body.replaceChildren();
    }
  } finally {
    body.remove();
  }
  equal(failures.slice(0, 5), [], 'pages');
});

test('report layout: a table that fits on a page starts where it fits whole; a longer one breaks, its head on each page', () => {
  const body = document.createElement('div');
  document.body.append(body);
  const table = (name, count, caption = null) => tableBlock(caption, [textColumn(name), numberColumn('value')],
    Array.from({ length: count }, (_, i) => [`${name}${i + 1}`, String(i)]), name);
  const paragraph = (lines) => ({ node: el('p', {}, Array.from({ length: lines }, () => 'text of a note').join(' ')) });
  const sections = [
    { key: 'a', title: 'Summary', blocks: [paragraph(3), table('short', 3), table('long', 40), table('after', 4, 'Caption')] },
    { key: 'b', title: 'Counter', blocks: [paragraph(1), table('last', 5)] },
  ];
  const fitsAtEndOf = (page, part) => {
    body.replaceChildren(...page, part);
    const fits = part.getBoundingClientRect().bottom <= body.getBoundingClientRect().bottom + 0.5;
    body.replaceChildren();
    return fits;
  };
  const failures = [];
  try {
    // Page heights a pixel apart put the page ends at every place in the tables.
    for (let height = 180; height < 260; height += 1) {
      body.style.cssText = `position:absolute;left:0;top:0;width:240px;height:${height}px;overflow:hidden;font:12px/1.3 sans-serif`;
      const pages = paginate(sections, body);
      const pagesOf = (name) => pages.map((page, p) => ({ p, parts: page.flatMap((part) => [...part.querySelectorAll(`table.${name}`)]) }))
        .filter(({ parts }) => parts.length);
      for (const name of ['short', 'after', 'last']) {
        const found = pagesOf(name);
        if (found.length !== 1) {
          failures.push(`${height} px: ${name} on pages ${found.map(({ p }) => p + 1)}`);
          continue;
        }
        // It went on to a new page only because it did not fit at the end of the one before.
        const { p, parts } = found[0];
        const part = parts[0].closest('section');
        if (p > 0 && pages[p][0] === part && fitsAtEndOf(pages[p - 1], part)) failures.push(`${height} px: ${name} fitted on page ${p}`);
      }
      const long = pagesOf('long');
      const heads = long.flatMap(({ parts }) => parts.map((part) => part.querySelector('thead th')?.textContent));
      if (long.length < 2 || heads.some((head) => head !== 'long')) failures.push(`${height} px: long on ${long.length} pages, heads ${heads}`);
      // The long table starts where its head and first row fit, as before.
      const start = long[0].parts[0].closest('section');
      const firstRow = start.cloneNode(true);
      firstRow.querySelectorAll('tbody tr:not(:first-child)').forEach((row) => row.remove());
      if (long[0].p > 0 && pages[long[0].p][0] === start && fitsAtEndOf(pages[long[0].p - 1], firstRow)) {
        failures.push(`${height} px: long moved on from page ${long[0].p}`);
      }
    }
  } finally {
    body.remove();
  }
  equal(failures.slice(0, 5), [], 'pages');
});

test('report charts: points are dotted only while they stand apart', () => {
  const chart = (count) => lineChart({ width: 680, height: 220, xDomain: [1, Math.max(2, count)], yDomain: [0, 100],
    series: [{ name: 's', colour: '#000', points: Array.from({ length: count }, (_, i) => [i + 1, 50]) }] });
  equal([1, 20, 2100].map((count) => chart(count).querySelectorAll('circle').length), [1, 20, 0], 'dots');
  equal(chart(2100).querySelector('polyline').getAttribute('points').split(' ').length, 2100, 'the line has every point');
});

test('report numbers and dates follow the language set last', () => {
  const date = '2026-12-17T14:05:00';
  setLanguage({ lang_code: 'de' });
  const german = [formatNumber(1234.5, 1), formatDateTime(date)];
  setLanguage({ lang_code: 'en' });
  const english = [formatNumber(1234.5, 1), formatDateTime(date)];
  setLanguage({});
  equal([german[0], english[0]], ['1.234,5', '1,234.5'], 'numbers');
  check(german[1].includes('17.12.2026') && english[1].includes('Dec 17, 2026'), `dates: ${german[1]} / ${english[1]}`);
});

async function run() {
  await settle();
  for (const { name, body } of tests) {
    try {
      await body();
      results.push(`ok   ${name}`);
    } catch (error) {
      results.push(`FAIL ${name}: ${error.message}`);
    }
  }
  const failed = results.filter((line) => line.startsWith('FAIL')).length;
  document.getElementById('results').textContent =
    `${results.join('\n')}\nUNIT-RESULT: ${failed === 0 ? 'PASS' : 'FAIL'} ${tests.length - failed}/${tests.length}\n`;
}

window.addEventListener('error', (event) => results.push(`FAIL page error: ${event.message}`));
run();
