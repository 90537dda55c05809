// The job list of every host: host states, daily results, the sortable job table with
// paging, opening and deleting jobs.
import { h, replace, patchChildren, renderWhenChanged, whenChanged } from '../dom.js';
import { t, pageLanguage } from '../i18n.js';
import { update } from '../store.js';
import { hostsWithStatus } from '../reports.js';
import { dailyTotals, rowKey } from '../jobs-model.js';
import { pieChart, fillOf } from '../charts.js';
import { dateTime, duration, number, text, colourClass } from '../format.js';
import * as actions from '../actions.js';

export const ROWS_PER_PAGE = 100;
// Only the rows of the first host offer deletion, and its confirmation names that host.
const DELETING_HOST = 0;
const NAMED_JOBS = 10;

// Each column's share of the table's width after the check box and picture columns: the
// widths follow the window and never the rows, whose long texts end in "…".
const CHECK_WIDTH = '36px';
const PICTURE_WIDTH = '58px';
const columns = [
  { field: '_id', label: 'job', share: 13 },
  { field: 'c', label: 'customer', share: 17.5 },
  { field: 'p', label: 'press', share: 11 },
  { field: 'i', label: 'targetset', share: 13 },
  { field: 't', label: 'date', share: 14 },
  { field: 's', label: 'score', numeric: true, share: 7.5 },
  { field: 'l', label: 'sheets', numeric: true, share: 7 },
  { field: 'x', label: 'sheets_counted', numeric: true, share: 8 },
  { field: 'r', label: 'production_time', numeric: true, share: 9 },
];

/** Whether a host's list is still to come: it is being connected to or prepared. */
const listComing = (host) => host.state === 'waiting' || host.state === 'preparing';

function hostCard(host, listed) {
  const stateText = t(`host_${host.state}`);
  const counts = host.state === 'up' ? t('jobs_count', { count: text(listed), total: text(Math.max(host.total, listed)) }) : '';
  return h('div', { class: `host-card host-${host.state}`, 'data-ip': host.ip },
    h('span', { class: 'dot', title: stateText }),
    h('div', { class: 'host-text' },
      h('div', { class: 'host-name' }, h('bdi', {}, host.name || host.ip || '–')),
      h('div', { class: 'host-sub' }, host.name ? host.ip : '', host.name ? ' · ' : '', stateText, counts ? ` · ${counts}` : '')));
}

function dailyCard(state) {
  const totals = dailyTotals(state.daily);
  const sum = Object.values(totals).reduce((a, b) => a + b, 0);
  const days = Number(state.config?.piechart_past_days) || 7;
  return h('div', { class: 'card daily' },
    h('div', { class: 'card-title' }, t('daily_results'), h('span', { class: 'muted' }, ` · ${t('last_days', { days: text(days) })}`),
      h('button', { class: 'link', onclick: () => actions.fetchDailyReport(), title: t('refresh') }, '↻')),
    h('div', { class: 'daily-body' },
      pieChart(totals, 96),
      h('ul', { class: 'legend' },
        sum === 0 ? h('li', { class: 'muted' }, t('no_results')) : null,
        Object.entries(totals).map(([colour, n]) => h('li', {},
          h('span', { class: 'swatch', style: { background: fillOf(colour) } }),
          `${t(`colour_${colour}`)}: ${text(n)}`)))));
}

function headerCell(column, sorting) {
  const active = sorting.field === column.field;
  const arrow = active ? (sorting.direction === 1 ? ' ▲' : ' ▼') : '';
  const label = t(`col_${column.label}`);
  return h('th', {
    class: `sortable${column.numeric ? ' num' : ''}${active ? ' sorted' : ''}`, title: label,
    onclick: () => actions.persistJobSorting(column.field, active ? -sorting.direction : (column.numeric || column.field === 't' ? -1 : 1)),
  }, label, arrow);
}

/** A row of the table kept from one render to the next: another search or page changes its texts
 *  and not its elements, which spares building, styling and laying out a table of new ones. */
class JobRowView {
  constructor(pictures) {
    this.row = null;
    this.pictures = pictures;
    this.thumbUrl = undefined;
    this.thumb = null;
    this.texts = columns.map(() => document.createTextNode(''));
    const [id, customer, press, targetSet, date, score, sheets, counted, time] = this.texts;
    this.box = h('input', { type: 'checkbox', onchange: (event) => this.select(event.target.checked) });
    this.checkCell = h('td', { class: 'check' });
    this.thumbCell = h('td', { class: 'thumb-cell' });
    this.hostText = document.createTextNode('');
    this.hostLabel = h('div', { class: 'sub' }, h('bdi', {}, this.hostText));
    this.score = h('span', {}, score);
    // One cell per column; each holds its whole text as its title, shown on hover where it ends in "…".
    // The job's own texts and its date are isolated: their Latin, digits and right-to-left words
    // keep their order in a page of either direction.
    const isolated = (node) => h('bdi', {}, node);
    this.cells = [h('td', { class: 'job-id' }, isolated(id)), h('td', {}, isolated(customer)), h('td', {}, isolated(press)),
      h('td', {}, isolated(targetSet)), h('td', {}, isolated(date)), h('td', { class: 'num' }, this.score), h('td', { class: 'num' }, sheets),
      h('td', { class: 'num' }, counted), h('td', { class: 'num' }, time)];
    [this.idCell] = this.cells;
    this.element = h('tr', {
      tabindex: -1,
      onclick: (event) => {
        if (event.target.closest('input')) return;
        this.open();
      },
    }, this.checkCell, this.thumbCell, this.cells);
  }

  open() {
    actions.loadJob(this.row.threadId, this.row._id, '');
  }

  select(checked) {
    const key = rowKey(this.row);
    update((s) => { if (checked) s.ui.selectedJobs.add(key); else s.ui.selectedJobs.delete(key); });
  }

  show(row, state, hosts) {
    this.row = row;
    const key = rowKey(row);
    const host = hosts[row.threadId];
    const selected = state.ui.selectedJobs.has(key);
    const open = state.currentJob?.index?._id === row._id && state.openJob?.thread === row.threadId;
    setText(this.element, 'className', `${selected ? 'selected' : ''}${open ? ' open' : ''}`);
    if (this.element.dataset.key !== key) this.element.dataset.key = key;
    const values = [row._id, text(row.c), text(row.p), text(row.i), dateTime(row.t),
      number(row.s, 0), text(row.l), text(row.x), duration(row.r)];
    values.forEach((value, i) => {
      setText(this.texts[i], 'data', value);
      setText(this.cells[i], 'title', value);
    });
    setText(this.score, 'className', `score ${colourClass(row.w)}`);
    setText(this.box, 'ariaLabel', t('select'));
    if (this.box.checked !== selected) this.box.checked = selected;
    showIf(this.checkCell, this.box, row.threadId === DELETING_HOST);
    const hostName = host?.name || host?.ip || '';
    setText(this.hostText, 'data', hostName);
    setText(this.hostLabel, 'title', hostName);
    showIf(this.idCell, this.hostLabel, hosts.length > 1);
    this.showThumb(row.a === 1 && host?.ip ? `http://${host.ip}:5984/morvena-jobs/${encodeURIComponent(row._id)}/front_thumb.png` : '');
  }

  // Another job's picture gets an image of its own: one whose address changed would show the
  // picture of the job before until the new one has loaded. It is asked for once the frame
  // that shows the row is drawn.
  showThumb(url) {
    if (url === this.thumbUrl) return;
    this.thumbUrl = url;
    this.thumb = url ? h('img', { class: 'thumb', loading: 'lazy', alt: '' }) : h('span', { class: 'thumb none' });
    replace(this.thumbCell, this.thumb);
    if (url) this.pictures.ask(this);
  }

  loadThumb() {
    if (this.thumbUrl && !this.thumb.hasAttribute('src')) this.thumb.src = this.thumbUrl;
  }
}

/** Asks for the pictures of changed rows once the frame that shows the rows is drawn: a search
 *  that changes every row would otherwise start a hundred image requests, and handle their
 *  answers, before its frame. */
class PictureRequests {
  constructor() {
    this.views = new Set();
    this.timer = 0;
  }

  ask(view) {
    this.views.add(view);
    // Rows render before a frame: a task queued now runs once that frame is drawn.
    if (!this.timer) this.timer = setTimeout(() => this.load(), 0);
  }

  load() {
    this.timer = 0;
    for (const view of this.views) view.loadThumb();
    this.views.clear();
  }
}

/** The keyboard in the job table, as in a desktop table: one row is the table's stop in the
 *  Tab order (the row last focused, else the first), the arrow keys, Home and End move the
 *  focus from row to row, and Enter opens the focused row's job. Only the shown page's rows
 *  (at most ROWS_PER_PAGE) are elements: a move looks at those, never at the whole list. */
class RowKeys {
  constructor(body, views) {
    this.body = body;
    this.views = views;
    this.activeKey = '';
    body.addEventListener('focusin', (event) => {
      const view = this.viewOf(event.target);
      if (view) this.activate(view);
    });
    body.addEventListener('keydown', (event) => this.onKey(event));
  }

  viewOf(element) {
    return this.views.find((view) => view.element === element && view.element.parentNode === this.body);
  }

  shown() {
    return this.views.filter((view) => view.element.parentNode === this.body);
  }

  activate(view) {
    for (const other of this.shown()) setText(other.element, 'tabIndex', other === view ? 0 : -1);
    this.activeKey = rowKey(view.row);
  }

  /** After the rows were shown anew: the focus stays with its job where the job is still shown,
   *  else on its place; the row of the job last focused stays the stop, else the first row. */
  follow() {
    const shown = this.shown();
    if (shown.length === 0) return;
    const focused = this.viewOf(document.activeElement);
    const view = shown.find((candidate) => rowKey(candidate.row) === this.activeKey) ?? focused ?? shown[0];
    this.activate(view);
    if (focused && focused !== view) view.element.focus({ preventScroll: true });
  }

  onKey(event) {
    const view = this.viewOf(event.target);
    if (!view || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === 'Enter') {
      event.preventDefault();
      view.open();
      return;
    }
    const shown = this.shown();
    const at = shown.indexOf(view);
    const to = { ArrowDown: at + 1, ArrowUp: at - 1, Home: 0, End: shown.length - 1 }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    const next = shown[Math.max(0, Math.min(shown.length - 1, to))];
    this.activate(next);
    next.element.focus();
  }
}

/** Puts `child` into `parent` or takes it out. */
function showIf(parent, child, shown) {
  if (shown && child.parentNode !== parent) parent.append(child);
  else if (!shown && child.parentNode) child.remove();
}

/** The pager, kept from one render to the next: a page change alters its texts, so the button
 *  just clicked keeps its focus and nothing lays the page out before the new rows are shown. */
class PagerView {
  constructor() {
    this.page = 0;
    this.pageCount = 1;
    const go = (to) => () => update((s) => { s.ui.page = Math.max(0, Math.min(this.pageCount - 1, to())); });
    this.back = [h('button', { onclick: go(() => 0) }, '«'), h('button', { onclick: go(() => this.page - 1) }, '‹')];
    this.label = h('span');
    this.forward = [h('button', { onclick: go(() => this.page + 1) }, '›'), h('button', { onclick: go(() => this.pageCount - 1) }, '»')];
    this.element = h('div', { class: 'pager' }, this.back, this.label, this.forward);
  }

  show(page, pageCount) {
    this.page = page;
    this.pageCount = pageCount;
    setText(this.label, 'textContent', t('page_of', { page: text(page + 1), pages: text(Math.max(1, pageCount)) }));
    for (const button of this.back) setText(button, 'disabled', page === 0);
    for (const button of this.forward) setText(button, 'disabled', page >= pageCount - 1);
  }
}

/** Ids of the selected jobs that the delete operation acts on (rows of the first host). */
function deletableIds(state) {
  const prefix = `${DELETING_HOST}:`;
  return [...state.ui.selectedJobs].filter((key) => key.startsWith(prefix) && state.jobs.entries.has(key))
    .map((key) => key.slice(prefix.length));
}

function deleteBar(state, ids) {
  const count = ids.length;
  if (count === 0) return null;
  if (!state.ui.confirmDelete) {
    return h('button', { class: 'danger', onclick: () => update((s) => { s.ui.confirmDelete = true; }) },
      t('delete_jobs', { count: text(count) }));
  }
  const host = hostsWithStatus(state)[DELETING_HOST];
  const named = ids.slice(0, NAMED_JOBS).join(', ') + (count > NAMED_JOBS ? ', …' : '');
  return h('span', { class: 'confirm' }, t('confirm_delete', { count: text(count), host: host?.name || host?.ip || '', jobs: named }),
    h('button', { class: 'danger', onclick: () => {
      actions.deleteJobs(DELETING_HOST, ids);
      update((s) => { s.ui.selectedJobs = new Set(); s.ui.confirmDelete = false; });
    } }, t('delete')),
    h('button', { onclick: () => update((s) => { s.ui.confirmDelete = false; }) }, t('cancel')));
}

/** Builds the screen; answers the function that brings it up to date. */
export function mount(container) {
  const summary = h('div', { class: 'summary' });
  const search = h('input', {
    type: 'search', class: 'search', placeholder: '',
    oninput: (event) => update((s) => {
      s.ui.filter = event.target.value;
      s.ui.page = 0;
      // Searching as the key arrives leaves the next frame only the drawing.
      s.jobs.view(s.ui.filter, s.ui.hostFilter);
    }),
  });
  const hostSelect = h('select', {
    onchange: (event) => update((s) => { s.ui.hostFilter = Number(event.target.value); s.ui.page = 0; }),
  });
  const toolbarInfo = h('span', { class: 'muted count' });
  const deleteSlot = h('span', { class: 'delete-slot' });
  const table = h('table', { class: 'grid jobs' });
  const pagerSlot = h('div');
  container.append(summary,
    h('div', { class: 'toolbar' }, search, hostSelect, toolbarInfo, h('span', { class: 'grow' }), deleteSlot),
    h('div', { class: 'table-wrap' }, table), pagerSlot);

  const renderHostCards = renderWhenChanged(summary.appendChild(h('div', { class: 'hosts' })), () => hostCards(lastState));
  // A box of its own that takes no place in the layout, so the daily card stays the summary's item.
  const renderDaily = renderWhenChanged(summary.appendChild(h('div', { style: { display: 'contents' } })), () => dailyCard(lastState));
  const renderHostSelect = renderWhenChanged(hostSelect, () => hostOptions(lastState));
  table.style.setProperty('--job-columns', columnWidths());
  const tableHead = table.appendChild(h('thead'));
  const tableBody = table.appendChild(h('tbody'));
  const rowViews = [];
  const rowKeys = new RowKeys(tableBody, rowViews);
  const pictures = new PictureRequests();
  const renderHead = renderWhenChanged(tableHead, () => headRow(lastState.sorting));
  const renderBody = whenChanged(() => {
    showRows(tableBody, rowViews, pictures, lastShown, lastState);
    rowKeys.follow();
  });
  // Buttons are rebuilt only when they change: one rebuilt between press and release loses the click.
  const renderDeleteBar = renderWhenChanged(deleteSlot, () => deleteBar(lastState, deletableIds(lastState)));
  const pager = new PagerView();
  let lastState = null;
  let lastShown = [];

  return (state) => {
    lastState = state;
    const hosts = hostsWithStatus(state);
    // Host states and counts change with every page of a loading list; names and addresses do not.
    const hostsText = JSON.stringify(hosts);
    const hostLabels = JSON.stringify(hosts.map((host) => [host.name, host.ip]));
    setText(search, 'placeholder', t('search_jobs'));
    // The cards show how many rows each host has listed: a sort changes none.
    renderHostCards([hostsText, hosts.map((host) => state.jobs.countOf(host.index)).join(), state.language]);
    renderDaily([state.daily, state.config, state.language]);
    renderHostSelect([hostLabels, state.ui.hostFilter, state.language]);

    state.jobs.setCollation(pageLanguage());
    state.jobs.setSorting(state.sorting.field, state.sorting.direction);
    const rows = state.jobs.view(state.ui.filter, state.ui.hostFilter);
    const pageCount = Math.max(1, Math.ceil(rows.length / ROWS_PER_PAGE));
    const page = Math.min(state.ui.page, pageCount - 1);
    const shown = rows.slice(page * ROWS_PER_PAGE, (page + 1) * ROWS_PER_PAGE).map((entry) => entry.row);
    setText(toolbarInfo, 'textContent', t('jobs_shown', { count: text(rows.length), total: text(state.jobs.size) }));
    renderDeleteBar([deletableIds(state).join('\n'), state.ui.confirmDelete, hostLabels, state.language]);

    // While a list loads, most pages land outside the rows on screen: the table stays as it is.
    if (shown.length !== lastShown.length || shown.some((row, i) => row !== lastShown[i])) lastShown = shown;
    renderHead([state.sorting, state.language]);
    renderBody([lastShown, hostLabels, state.language, state.currentJob, state.openJob, [...state.ui.selectedJobs].join('\n'),
      shown.length === 0 && hosts.some(listComing)]);
    pager.show(page, pageCount);
    showIf(pagerSlot, pager.element, pageCount > 1);
  };
}

/** Sets a text only when it changed: each change lays the page out again, at every frame of a loading list. */
function setText(element, property, value) {
  if (element[property] !== value) element[property] = value;
}

function hostCards(state) {
  const hosts = hostsWithStatus(state);
  return hosts.length === 0 ? h('div', { class: 'card muted' }, t('no_hosts'))
    : hosts.map((host) => hostCard(host, state.jobs.countOf(host.index)));
}

function hostOptions(state) {
  return [h('option', { value: '-1', selected: state.ui.hostFilter === -1 }, t('all_hosts')),
    hostsWithStatus(state).map((host) => h('option', { value: String(host.index), selected: state.ui.hostFilter === host.index }, host.name || host.ip))];
}

/** The rows' grid columns: fixed check box and picture columns, the others' shares of the rest. */
function columnWidths() {
  return [CHECK_WIDTH, PICTURE_WIDTH, ...columns.map((column) => `minmax(0, ${column.share}fr)`)].join(' ');
}

function headRow(sorting) {
  return h('tr', {}, h('th', { class: 'check' }), h('th', { class: 'thumb-cell' }), columns.map((column) => headerCell(column, sorting)));
}

/** Shows `shown` in the rows kept in `views`, making more when a page holds more rows. */
function showRows(body, views, pictures, shown, state) {
  const hosts = hostsWithStatus(state);
  if (shown.length === 0) {
    patchChildren(body, [h('tr', { class: 'empty' }, h('td', { colspan: columns.length + 2 },
      hosts.some(listComing) ? t('loading_jobs') : t('no_jobs')))]);
    return;
  }
  while (views.length < shown.length) views.push(new JobRowView(pictures));
  shown.forEach((row, i) => views[i].show(row, state, hosts));
  patchChildren(body, views.slice(0, shown.length).map((view) => view.element));
}
