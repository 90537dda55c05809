// The page's operations on the host, with what the page remembers about each.
import { call } from './bridge.js';
import { state, update, hostsInUse } from './store.js';
import { daysAgo } from './format.js';
import { startJobLoad } from './job-loading.js';

export const initialLoad = () => call('InitialLoad');
export const closeApplication = () => call('CloseApplication');
/** Closes even while a report is being made or mailed, which drops it. */
export const closeDroppingReport = () => call('CloseDroppingReport');
export const minimizeApplication = () => call('MinimizeApplication');

/** Opens a job of host `thread`; `initial` keeps the page where it is (a reopened job). The
 *  job record names its sheets, so they are not asked for apart from it. */
export function loadJob(thread, name, sheetAndSide = '', initial = false) {
  update((s) => {
    startJobLoad(s, { thread, name, sheetAndSide });
    if (!initial) s.screen = 'job';
  });
  call('LoadJob', { initial, thread, name, sheetAndSide });
}

/** Shows measurement `current` (step 0) or the one before (-1) or after (1) it. */
export function loadMeasurementAround(current, isPlus) {
  call('LoadMeasurementAround', { current, isPlus });
}

export function persistJobSorting(field, direction) {
  update((s) => { s.sorting = { field, direction }; });
  call('PersistJobSorting', { field, direction });
}

/** Deletes jobs of host `thread`: hosts may hold jobs of the same ids. */
export function deleteJobs(thread, ids) {
  if (ids.length > 0) call('DeleteJobs', { thread, ids });
}

/** Daily results from `piechart_past_days` days ago. */
export function fetchDailyReport() {
  const days = Number(state.config?.piechart_past_days) || 7;
  call('FetchDailyReport', daysAgo(days));
}

/** Saves the whole configuration document with `changes` applied. */
export function saveConfig(changes) {
  const doc = { ...state.config, ...changes };
  call('SaveConfig', doc);
}

/** The job list starts again with the workers of `hosts`. */
export function useHosts(s, hosts) {
  s.appliedHosts = hosts;
  s.jobs.clear();
  s.jobsVersion = s.jobs.version;
  s.hostStatus = {};
  s.ui = { ...s.ui, selectedJobs: new Set(), confirmDelete: false, hostFilter: -1, page: 0 };
}

/** Applies a host list now without saving it; the job list starts again. */
export function reloadRemoteHosts(hosts) {
  update((s) => useHosts(s, hosts));
  call('ReloadRemoteHosts', { ...state.config, remote_hosts: hosts });
}

/** Replaces a configuration file that cannot be read with what the settings show. */
export const replaceConfig = () => call('ReplaceConfig', state.config);

/** Saves a host list and applies it. */
export function saveHosts(hosts) {
  saveConfig({ remote_hosts: hosts });
  reloadRemoteHosts(hosts);
}

export const setLanguage = (code) => call('SetLanguage', code);
export const listLanguages = () => call('ListLanguages');
export const setActiveMonitor = (index) => call('SetActiveMonitor', String(index));
export const addNewPDF = (originalName, name) => call('AddNewPDF', { originalName, name });
export const pickFile = (elementId) => call('FileBrowserDialogKaldo', elementId);
export const printPDF = (request) => {
  update((s) => { s.print = { running: true, progress: 0, path: null, mailing: request.email ? 'waiting' : '', failed: false }; });
  call('PrintPDF', request);
};
export const executeFile = (path) => call('ExecuteFile', path);
export const selectFileInFolder = (path) => call('SelectFileInFolder', path);
export const searchForIPs = () => call('SearchForIPs');
export const cancelSearchForIPs = () => call('CancelSearchForIPs');
export const exportTVI = (selection) => call('ExportTVI', selection);
export const openDevTools = () => call('OpenDevTools');
export const openJobDBForDebug = () => call('OpenJobDBForDebug');

/** Reopens the job last opened once its host answers (the page's first view of it). */
export function reopenLastJob(upIp) {
  const name = state.config?.currentjob_name;
  const host = state.config?.currentjob_host;
  if (!name || !host || host !== upIp || state.openJob) return;
  const thread = hostsInUse().findIndex((candidate) => candidate.ip === host);
  if (thread >= 0) loadJob(thread, name, '', true);
}
