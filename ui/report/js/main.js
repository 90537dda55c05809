// The page's start: a small hash router. "#/mvreport/home" is the main page; the printing
// view's "#/mvreport-printout/<sheet number>" is handed to printout/printout.js, which
// exports startPrintout(rootElement, sheetNumber) and brings its own style sheet.
import { h, renderWhenChanged } from './dom.js';
import { t } from './i18n.js';
import { state, update, subscribe, dismissNotice } from './store.js';
import { connect, onCommit, onEvent, onLog } from './bridge.js';
import { handleCommit, handleEvent, handleLog } from './reports.js';
import * as actions from './actions.js';
import * as jobList from './screens/joblist.js';
import * as jobView from './screens/jobview.js';
import * as settings from './screens/settings.js';
import * as reportDialog from './screens/report-dialog.js';
import * as closeQuestion from './close-question.js';
import * as configUnsaved from './config-unsaved.js';
import { programText } from './program-texts.js';

const SCREENS = ['jobs', 'job', 'settings'];

function navigation(s) {
  const tab = (screen, label) => h('button', {
    class: `tab${s.screen === screen ? ' active' : ''}`, 'data-screen': screen,
    onclick: () => {
      update((x) => { x.screen = screen; });
      // Language files may have been added since: the settings offer what the folder holds now.
      if (screen === 'settings') actions.listLanguages();
    },
  }, label);
  const jobName = s.currentJob?.index?.name || s.currentJob?.index?._id || s.openJob?.name;
  return h('nav', { class: 'topbar' },
    h('div', { class: 'brand' }, h('span', { class: 'brand-mark' }), 'MorvenaReport'),
    tab('jobs', t('nav_jobs')),
    tab('job', jobName ? [`${t('nav_job')}: `, h('bdi', {}, jobName)] : t('nav_job')),
    tab('settings', t('nav_settings')),
    h('span', { class: 'grow' }),
    h('button', { class: 'icon', title: t('minimize'), onclick: () => actions.minimizeApplication() }, '–'),
    h('button', { class: 'icon close', title: t('close_application'), onclick: () => actions.closeApplication() }, '✕'));
}

function notices(s) {
  return s.notices.map((notice) => h('div', { class: `notice ${notice.kind}`, role: 'alert' },
    h('div', { class: 'notice-text' }, notice.title ? h('strong', {}, notice.title) : null, h('div', {}, notice.message)),
    h('button', { class: 'link', onclick: () => dismissNotice(notice.id), title: t('close') }, '✕')));
}

function mountMainPage(root) {
  const nav = h('div');
  const unsavedArea = h('div');
  const noticeArea = h('div', { class: 'notices' });
  const panes = Object.fromEntries(SCREENS.map((screen) => [screen, h('main', { class: `screen screen-${screen}` })]));
  const dialogLayer = h('div');
  const questionLayer = h('div');
  root.replaceChildren(nav, unsavedArea, noticeArea, ...Object.values(panes), dialogLayer, questionLayer);

  const renderNav = renderWhenChanged(nav, () => navigation(state));
  const renderNotices = renderWhenChanged(noticeArea, () => notices(state));
  const updaters = { jobs: jobList.mount(panes.jobs), job: jobView.mount(panes.job), settings: settings.mount(panes.settings) };
  const renderDialog = reportDialog.mount(dialogLayer);
  const renderCloseQuestion = closeQuestion.mount(questionLayer);
  const renderUnsaved = configUnsaved.mount(unsavedArea);
  const screenInputs = {
    jobs: (s) => [s.jobsVersion, s.hostStatus, s.daily, s.config, s.language, s.sorting, s.ui.filter, s.ui.hostFilter,
      s.ui.page, s.ui.selectedJobs.size, s.ui.confirmDelete, s.currentJob],
    job: (s) => [s.currentJob, s.shownJob, s.jobFailure, s.selectedMeasurements, s.loadingJob, s.openJob, s.language,
      s.jobUpdatedAt, s.hostStatus],
  };
  const memo = {};

  subscribe((s) => {
    renderNav([s.screen, s.language, s.currentJob, s.openJob]);
    renderNotices([s.notices, s.language]);
    renderUnsaved(s);
    for (const screen of SCREENS) panes[screen].hidden = s.screen !== screen;
    const inputs = screenInputs[s.screen]?.(s);
    const last = memo[s.screen];
    if (!inputs || !last || inputs.some((value, i) => !Object.is(value, last[i]))) {
      memo[s.screen] = inputs;
      updaters[s.screen](s);
    }
    renderDialog(s);
    renderCloseQuestion(s);
  });
}

/** Follows the host's reports with the page's own steps: the last job reopened. The host asks
 *  a host's daily results itself when it comes up. */
function followHostReports() {
  let firstJobsShown = false;
  let allJobsShown = false;
  onCommit((name, value) => {
    if (name === 'SetHostUp') {
      const ip = (() => { try { return JSON.parse(value).ip; } catch { return ''; } })();
      actions.reopenLastJob(ip);
    }
    if (name === 'LoadJobs' && !firstJobsShown && Array.isArray(value) && value.length > 0) {
      firstJobsShown = true;
      requestAnimationFrame(() => console.info(`mv-ui: first jobs shown ${Math.round(performance.now())} ms after page start`));
    }
    if (name === 'LoadJobs' && !allJobsShown) {
      const totals = Object.values(state.hostStatus).filter((status) => status.state === 'up');
      const expected = totals.reduce((sum, status) => sum + (status.total || 0), 0);
      if (expected > 0 && state.jobs.size >= expected) {
        allJobsShown = true;
        requestAnimationFrame(() => console.info(`mv-ui: all ${state.jobs.size} jobs listed ${Math.round(performance.now())} ms after page start`));
      }
    }
  });
}

function startMainPage(root) {
  document.title = 'MorvenaReport';
  // The program's message boxes show its texts through the page's language.
  window.__mvProgramText = programText;
  onCommit(handleCommit);
  onEvent(handleEvent);
  onLog(handleLog);
  followHostReports();
  mountMainPage(root);
  update();
  if (connect()) actions.initialLoad();
}

async function startPrintout(root, sheetNumber) {
  document.body.classList.add('printout');
  document.querySelector('link[href="css/app.css"]')?.remove();
  try {
    const printout = await import('../printout/printout.js');
    const mount = printout.startPrintout ?? printout.mount ?? printout.default;
    if (typeof mount === 'function') mount(root, sheetNumber);
  } catch (error) {
    console.warn('mv-ui: no printing page', error);
  }
}

/** The route of an address hash: {name: 'main'} or {name: 'printout', sheet}. */
export function routeOf(hash) {
  const path = String(hash ?? '').replace(/^#/, '');
  const printout = path.match(/^\/mvreport-printout(?:\/(-?\d+))?\/?$/);
  if (printout) return { name: 'printout', sheet: Number(printout[1] ?? 0) };
  return { name: 'main' };
}

function start() {
  const root = document.getElementById('app');
  const route = routeOf(location.hash);
  if (route.name === 'printout') startPrintout(root, route.sheet);
  else startMainPage(root);
}

start();
