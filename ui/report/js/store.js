// The one store of the page: every value committed by the host and what the page derived
// from the reports. Screens read it and re-render when it changes, at most once a frame: the
// host may commit many times a frame while a job list loads.
import { JobList } from './jobs-model.js';

const listeners = new Set();
let scheduled = false;

export const state = {
  version: '',
  language: {},
  languages: null,      // [{code, name} | {code, error}]: the language files, once the host listed them
  config: {},
  configUnsaved: null,  // {file, reason, copy} while the settings shown are not saved
  sorting: { field: 't', direction: -1 },
  remote: false,
  pdfSnapshot: null,
  hostStatus: {},       // ip -> {state: 'waiting' | 'preparing' | 'up' | 'down', count, total, lastjob}
  appliedHosts: null,   // [{name, ip}] applied without saving; null: the saved list is in use
  jobs: new JobList(),  // rows by "host index:job id", in table order
  jobsVersion: 0,
  daily: {},            // ip -> {ip, data, jobs}
  openJob: null,        // {thread, name, sheetAndSide} of the last LoadJob
  loadingJob: false,
  loadJobStartedAt: 0,
  currentJob: null,     // the job record of "LoadCurrentJob" that answers a LoadJob of this page
  shownJob: null,       // {thread, name, sheetAndSide} of the LoadJob that currentJob answers
  jobFailure: null,     // {thread, name, sheetAndSide, reason} of a LoadJob that failed
  selectedMeasurements: new Set(),
  scan: { running: false, ip: '', total: 0, current: 0, available: [] },
  print: { running: false, progress: 0, path: null, mailing: '', failed: false },
  // The host's word: a report is under way (its save dialog open, being made or mailed).
  report: { underWay: false, choosingFile: false },
  notices: [],          // {id, kind: 'error' | 'info', title, message}
  logs: [],             // console lines of the host, newest last
  pdfIndex: -1,         // the template the last "LoadPDF" named
  screen: 'jobs',
  ui: { filter: '', hostFilter: -1, page: 0, selectedJobs: new Set(), confirmDelete: false },
};

// Frames stop while the window is hidden or minimised; a timer then renders all the same.
export const RENDER_FALLBACK_MS = 50;
let frameRequest = 0;
let fallbackTimer = 0;

function render() {
  if (!scheduled) return;
  scheduled = false;
  cancelAnimationFrame(frameRequest);
  clearTimeout(fallbackTimer);
  for (const listener of listeners) {
    try {
      listener(state);
    } catch (error) {
      console.error('mv-ui: render failed', error);
    }
  }
}

/** Changes the state and schedules one re-render of every subscriber before the next frame. */
export function update(mutate) {
  if (mutate) mutate(state);
  if (scheduled) return;
  scheduled = true;
  frameRequest = requestAnimationFrame(render);
  fallbackTimer = setTimeout(render, RENDER_FALLBACK_MS);
}

export function subscribe(listener) {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

let noticeCounter = 0;
/** How long an information stays; an error stays until it is dismissed. */
export const INFO_NOTICE_MS = 6000;

/** Shows a notice: an error until it is dismissed, an information for a few seconds. */
export function addNotice(kind, title, message) {
  const id = ++noticeCounter;
  update((s) => {
    s.notices = [...s.notices, { id, kind, title: title ?? '', message: message ?? '' }].slice(-5);
  });
  if (kind !== 'error') setTimeout(() => dismissNotice(id), INFO_NOTICE_MS);
}

export function dismissNotice(id) {
  if (!state.notices.some((notice) => notice.id === id)) return;
  update((s) => { s.notices = s.notices.filter((notice) => notice.id !== id); });
}

/** The hosts whose workers run, in list order (the index is the "thread" of their rows):
 *  the list last applied, else the saved one. */
export function hostsInUse(s = state) {
  return s.appliedHosts ?? configuredHosts(s.config);
}

/** The configured hosts: [{name, ip}] of "remote_hosts", whatever its stored layout. */
export function configuredHosts(config = state.config) {
  const hosts = Array.isArray(config?.remote_hosts) ? config.remote_hosts : [];
  return hosts.map((host) => (typeof host === 'string' ? { name: '', ip: host } : { name: host?.name ?? '', ip: host?.ip ?? '' }));
}
