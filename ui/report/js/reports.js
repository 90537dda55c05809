// What each commit, event and console line of the host does to the store.
import { state, update, addNotice, configuredHosts, hostsInUse } from './store.js';
import { parseJson, objectOf, arrayOf } from './format.js';
import { t } from './i18n.js';
import { onNoSaveDialog, onSaveCancelled } from './kept-report.js';
import { askBeforeClosing } from './close-question.js';
import { onConfigUnsaved, onConfigReadAgain } from './config-unsaved.js';
import { isIPv4 } from './addresses.js';
import { programText } from './program-texts.js';
import { fillPickedPath } from './picked-paths.js';
import { locale, setLanguage as setFormatLanguage } from '../printout/texts.js';
import { writingDirection } from '../printout/direction.js';
import { acceptJobRecord, acceptMeasurement, failJobLoad } from './job-loading.js';

function hostStatus(s, ip) {
  const key = String(ip ?? '');
  const status = { state: 'waiting', count: 0, total: 0, lastjob: '', ...s.hostStatus[key] };
  s.hostStatus = { ...s.hostStatus, [key]: status };
  return status;
}

const commits = {
  SetAppVersion: (s, value) => { s.version = String(value ?? ''); },
  setLanguage: (s, value) => {
    s.language = objectOf(parseJson(value, {}));
    setFormatLanguage(s.language);
    document.documentElement.lang = locale() ?? String(s.config?.language || 'en');
    // The whole page, its columns, dialogs and menus, runs in the language's direction.
    document.documentElement.dir = writingDirection(s.language, s.config?.language);
  },
  SetLanguages: (s, value) => {
    s.languages = arrayOf(parseJson(value, [])).filter((item) => typeof item?.code === 'string');
  },
  LoadConfig: (s, value) => {
    const days = s.config?.piechart_past_days;
    s.config = objectOf(parseJson(value, {}));
    // Figures of another period are not shown under the new one; the host asks for them anew.
    if (days !== undefined && s.config.piechart_past_days !== days) s.daily = {};
    // The host applies the saved list once, at the first load; later saves change no worker.
    if (s.appliedHosts === null) s.appliedHosts = configuredHosts(s.config);
  },
  SetConfigUnsaved: onConfigUnsaved,
  InitializeSorting: (s, value) => {
    const sorting = objectOf(parseJson(value, {}));
    s.sorting = {
      field: typeof sorting.field === 'string' && sorting.field ? sorting.field : 't',
      direction: Number(sorting.direction) === 1 ? 1 : -1,
    };
  },
  SetRemote: (s, value) => { s.remote = String(value).toLowerCase() === 'true'; },
  PDFPutSnapshot: (s, value) => { s.pdfSnapshot = parseJson(value, null); },
  SetReportState: (s, value) => {
    const report = objectOf(parseJson(value, {}));
    s.report = { underWay: report.underWay === true, choosingFile: report.choosingFile === true };
  },
  // The host answers and sets up its job index: its server may first build the job views,
  // which takes minutes for a large index.
  SetHostPreparing: (s, value) => { hostStatus(s, objectOf(parseJson(value, {})).ip).state = 'preparing'; },
  SetHostUp: (s, value) => {
    const report = objectOf(parseJson(value, {}));
    // A host whose whole list is to come is still preparing until its first page arrives.
    hostStatus(s, report.ip).state = report.resumed ? 'up' : 'preparing';
    // Unless the host goes on from where it was, its whole list follows and replaces the rows
    // it had: jobs deleted meanwhile disappear.
    if (!report.resumed && Number.isInteger(report.index) && s.jobs.countOf(report.index) > 0) {
      s.jobs.removeHost(report.index);
      s.jobsVersion = s.jobs.version;
    }
  },
  SetHostDown: (s, value) => { hostStatus(s, value).state = 'down'; },
  SetJobsCount: (s, value) => {
    // While paging the count is of job rows with the host's total; after a change it is of
    // every document of the job index (design documents too), so the page keeps it apart.
    const report = objectOf(value);
    const status = hostStatus(s, report.ip);
    const count = Number(report.count);
    if (!Number.isFinite(count)) return;
    if ('total' in report) {
      status.state = 'up';
      status.count = count;
      status.total = Number(report.total) || 0;
      status.lastjob = String(report.lastjob ?? '');
    } else {
      status.documents = count;
    }
  },
  LoadJobs: (s, value) => {
    s.jobs.apply(arrayOf(value));
    s.jobsVersion = s.jobs.version;
  },
  // Each host reports the deletions of its own jobs ({ip, index, ids}); hosts may hold jobs
  // of the same ids. A bare list of ids names jobs of the first host.
  DeleteJobs: (s, value) => {
    const report = Array.isArray(value) ? { index: 0, ids: value } : objectOf(value);
    if (!Number.isInteger(report.index)) return;
    s.jobs.remove(arrayOf(report.ids), report.index);
    s.jobsVersion = s.jobs.version;
  },
  SetDailyReportData: (s, value) => {
    const report = objectOf(value);
    s.daily = { ...s.daily, [String(report.ip ?? '')]: report };
  },
  LoadCurrentJob: (s, value) => {
    const record = objectOf(value);
    const wasLoading = s.loadingJob;
    if (!acceptJobRecord(s, record)) return;
    if (wasLoading && s.loadJobStartedAt) {
      console.info(`mv-ui: job ${record.index?._id ?? ''} shown ${Math.round(performance.now() - s.loadJobStartedAt)} ms after LoadJob`);
    }
  },
  LoadJobData_sheet: (s, value) => { acceptMeasurement(s, objectOf(value)); },
  SetSearchingIP: (s, value) => {
    // Without an address of its own the host has no network to search and says so only by
    // this text in place of the address.
    const ip = String(value ?? '');
    s.scan = { running: true, ip, noAddress: !isIPv4(ip), total: 0, current: 0, available: [] };
  },
  SetIPResults: (s, value) => {
    const progress = objectOf(parseJson(value, {}));
    s.scan = {
      ...s.scan,
      total: Number(progress.total) || 0,
      current: Number(progress.current) || 0,
      available: arrayOf(progress.available),
    };
  },
};

function titled(value) {
  const parsed = parseJson(value, null);
  if (parsed && typeof parsed === 'object') {
    // An export that wrote nothing is named in the page's own language.
    if (parsed.export_status === 'insufficient_data') return { title: t('ctp_nothing_exported'), message: t('ctp_insufficient_data') };
    return { title: programText(parsed.title ?? ''), message: programText(parsed.message ?? '') };
  }
  return { title: '', message: programText(value ?? '') };
}

function onPrintProgress(s, name) {
  const percent = Number(name.slice('printprogress:'.length));
  s.print = { ...s.print, running: true, progress: Number.isFinite(percent) ? Math.min(100, Math.max(0, percent)) : s.print.progress };
}

const events = {
  // The job loader's failures: that of the job being opened replaces its view; any other
  // (a measurement that could not be stepped to, a reload) is told in a notice.
  error: (s, value) => {
    const reason = programText(value ?? '');
    if (failJobLoad(s, reason) && s.screen === 'job') return;
    addNotice('error', t('error'), reason);
  },
  error_with_title: (s, value) => {
    const { title, message } = titled(value);
    addNotice('error', title || t('error'), message);
  },
  info_with_title: (s, value) => {
    const { title, message } = titled(value);
    addNotice('info', title || t('information'), message);
  },
  LoadPDF: (s, value) => {
    const index = Number(objectOf(parseJson(value, {})).index);
    s.pdfIndex = Number.isInteger(index) ? index : -1;
  },
  PDF_Complete: (s, value) => {
    // A report whose joining failed still completes, without a file worth showing.
    if (!s.print.failed) s.print = { ...s.print, running: false, progress: 100, path: String(value ?? '') };
  },
  PDF_NoSaveDialog: onNoSaveDialog,
  PDF_SaveCancelled: onSaveCancelled,
  CloseDuringReport: askBeforeClosing,
  // One report at a time: a request while another one is under way is not made.
  PDF_Refused: (s, value) => {
    addNotice('info', t('information'), t(value === 'choosingFile' ? 'report_refused_choosing_file' : 'report_refused_under_way'));
  },
  ConfigReadAgain: onConfigReadAgain,
  FinishedIPSearch: (s) => { s.scan = { ...s.scan, running: false }; },
};

/** A commit of the host. */
export function handleCommit(name, value) {
  const handler = commits[name];
  if (!handler) return;
  update((s) => handler(s, value));
}

/** An event of the host. */
export function handleEvent(name, value) {
  if (name.startsWith('printprogress:')) return update((s) => onPrintProgress(s, name));
  if (name.startsWith('pathchanged-')) return fillPickedPath(name.slice('pathchanged-'.length), String(value ?? ''));
  const handler = events[name];
  if (handler) update((s) => handler(s, value));
}

/** A console line of the host ("time: text"). */
export function handleLog(line) {
  console.debug(line);
  update((s) => {
    s.logs = [...s.logs.slice(-199), line];
    if (line.endsWith('Starting to send email...')) s.print = { ...s.print, mailing: 'sending' };
    if (line.endsWith('Finished sending email.')) s.print = { ...s.print, mailing: 'sent' };
    if (line.endsWith('Error sending email.')) s.print = { ...s.print, running: false, mailing: 'failed' };
    if (line.endsWith('Error generating PDF report.')) s.print = { ...s.print, running: false, failed: true, mailing: '' };
  });
}

/** The hosts with their reported state, in list order (the index is the "thread" of LoadJob). */
export function hostsWithStatus(s = state) {
  return hostsInUse(s).map((host, index) => ({
    ...host,
    index,
    ...(s.hostStatus[host.ip] ?? { state: 'waiting', count: 0, total: 0, lastjob: '' }),
  }));
}
