// The report dialog: job or sheet report with a template, optionally mailed; shows the
// report's progress and where the file went.
import { h, renderWhenChanged } from '../dom.js';
import { t } from '../i18n.js';
import { state, update } from '../store.js';
import { objectOf, arrayOf, number } from '../format.js';
import * as actions from '../actions.js';
import { shownMeasurement } from './jobview.js';
import { keptReportNotice } from '../kept-report.js';
import { modalFocus } from '../modal-focus.js';

const MAIL_SETTINGS_KEY = 'mvreport.mail';
export const SHEET_REPORT = 'Sheet report';
export const JOB_REPORT = 'Job report';

const MAIL_SERVER_FIELDS = ['smtp_host', 'smtp_port', 'smtp_use_authentication', 'smtp_user', 'smtp_from'];

/** The mail server settings kept by the page. Neither the password nor the recipients are kept:
 *  a report about one customer's job must never go to the last report's recipients. */
function storedMailSettings() {
  try {
    const stored = objectOf(JSON.parse(localStorage.getItem(MAIL_SETTINGS_KEY) ?? '{}'));
    return Object.fromEntries(MAIL_SERVER_FIELDS.filter((name) => name in stored).map((name) => [name, stored[name]]));
  } catch {
    return {};
  }
}

function storeMailSettings(draft) {
  try {
    localStorage.setItem(MAIL_SETTINGS_KEY, JSON.stringify(Object.fromEntries(MAIL_SERVER_FIELDS.map((name) => [name, draft[name]]))));
  } catch {
    // A page without storage only forgets the settings.
  }
}

export function openReportDialog() {
  const mail = storedMailSettings();
  update((s) => {
    s.ui = {
      ...s.ui,
      reportDialog: true,
      reportDraft: {
        reportType: JOB_REPORT, template: 0, number: shownMeasurement(s.currentJob),
        smtp_host: '', smtp_port: 587, smtp_use_authentication: false, smtp_user: '', smtp_from: '', ...mail,
        email: '', smtp_password: '',
      },
    };
    // A report under way stays in sight, and Create waits for it.
    if (!s.report.underWay && !s.print.running) s.print = { running: false, progress: 0, path: null, mailing: '', failed: false };
  });
}

function closeDialog() {
  update((s) => { s.ui = { ...s.ui, reportDialog: false }; });
}

/** The print request of the dialog's values. */
export function buildPrintRequest(draft, record, templates, sheetAndSide) {
  const sheet = draft.reportType === SHEET_REPORT;
  const request = {
    reportType: sheet ? SHEET_REPORT : JOB_REPORT,
    number: sheet ? Number(draft.number) || 0 : 0,
    job: String(record?.index?._id ?? ''),
    sheetAndSide: sheetAndSide ?? '',
    templateObject: objectOf(templates[draft.template] ?? templates[0]),
    email: String(draft.email ?? '').trim(),
  };
  if (request.email) {
    Object.assign(request, {
      smtp_host: String(draft.smtp_host ?? '').trim(),
      smtp_port: Number(draft.smtp_port) || 587,
      smtp_use_authentication: Boolean(draft.smtp_use_authentication),
      smtp_user: String(draft.smtp_user ?? ''),
      smtp_password: String(draft.smtp_password ?? ''),
      smtp_from: String(draft.smtp_from ?? '').trim(),
    });
  }
  return request;
}

function field(draft, name, label, attributes = {}) {
  const checkbox = attributes.type === 'checkbox';
  return h('label', { class: checkbox ? 'check-label' : '' }, checkbox ? null : label, h('input', {
    ...attributes,
    value: checkbox ? undefined : String(draft[name] ?? ''),
    checked: checkbox ? Boolean(draft[name]) : undefined,
    oninput: (event) => { draft[name] = checkbox ? event.target.checked : event.target.value; },
    onchange: (event) => { draft[name] = checkbox ? event.target.checked : event.target.value; },
  }), checkbox ? label : null);
}

function progressView(print, report) {
  if (report.choosingFile) return h('div', { class: 'print-progress' }, h('div', { class: 'muted choosing-file' }, t('report_choose_file')));
  if (!print.running && print.path === null && !print.failed) return null;
  const done = !print.running && print.path !== null && !print.failed;
  const status = print.failed ? h('div', { class: 'failed' }, t('report_failed'))
    : h('div', { class: 'muted' }, done ? t('report_done') : t('report_progress', { percent: number(print.progress, 0) }));
  return h('div', { class: 'print-progress' },
    print.failed ? null : h('div', { class: 'progress' }, h('div', { class: 'bar', style: { width: `${print.progress}%` } })),
    status,
    done && print.path ? h('div', { class: 'actions' }, h('code', { class: 'path' }, print.path),
      h('button', { onclick: () => actions.executeFile(print.path) }, t('open')),
      h('button', { onclick: () => actions.selectFileInFolder(print.path) }, t('show_in_folder'))) : null,
    done && !print.path ? keptReportNotice(print) : null,
    print.mailing ? h('div', { class: print.mailing === 'failed' ? 'failed' : 'muted' }, t(`mail_${print.mailing}`)) : null);
}

function templateOptions(templates, draft) {
  return templates.map((template, i) => h('option', { value: String(i), selected: i === draft.template }, template?.name || '–'));
}

/** The dialog, built once per opening; `patch` brings what the host changes (progress, the
 *  templates, whether a report can start) up to date without touching what the user typed. */
function buildDialog(s) {
  const draft = s.ui.reportDraft;
  const templatesOf = (x) => arrayOf(x.config?.pdf_config);
  const create = () => {
    storeMailSettings(draft);
    actions.printPDF(buildPrintRequest(draft, state.currentJob, templatesOf(state), state.shownJob?.sheetAndSide));
  };
  const numberField = field(draft, 'number', t('measurement'), { type: 'number', min: 1, class: 'short' });
  const showNumber = () => { numberField.hidden = draft.reportType !== SHEET_REPORT; };
  const templateSelect = h('select', { onchange: (event) => { draft.template = Number(event.target.value); } });
  const noTemplates = h('span', { class: 'muted' }, t('no_templates'));
  const progress = h('div');
  const createButton = h('button', { class: 'primary', onclick: create }, t('create'));
  const root = h('div', { class: 'overlay' }, h('div', { class: 'dialog-box', role: 'dialog', 'aria-modal': 'true' },
    h('div', { class: 'card-title' }, t('create_report'), h('span', { class: 'grow' }),
      h('button', { class: 'link', onclick: closeDialog, title: t('close') }, '✕')),
    h('div', { class: 'form' },
      h('label', {}, t('report_type'), h('select', { onchange: (event) => { draft.reportType = event.target.value; showNumber(); } },
        h('option', { value: JOB_REPORT, selected: draft.reportType !== SHEET_REPORT }, t('job_report')),
        h('option', { value: SHEET_REPORT, selected: draft.reportType === SHEET_REPORT }, t('sheet_report')))),
      numberField,
      h('label', {}, t('template'), templateSelect, noTemplates),
      field(draft, 'email', t('email_to'), { type: 'text', placeholder: 'name@example.com', title: t('email_hint') })),
    h('details', { class: 'mail-settings' }, h('summary', {}, t('mail_server')),
      h('div', { class: 'form' },
        field(draft, 'smtp_host', t('smtp_host')),
        field(draft, 'smtp_port', t('smtp_port'), { type: 'number', min: 1, max: 65535, class: 'short' }),
        field(draft, 'smtp_from', t('smtp_from')),
        field(draft, 'smtp_use_authentication', t('smtp_use_authentication'), { type: 'checkbox' }),
        field(draft, 'smtp_user', t('smtp_user')),
        field(draft, 'smtp_password', t('smtp_password'), { type: 'password', autocomplete: 'off' }))),
    progress,
    h('div', { class: 'actions' }, h('span', { class: 'grow' }),
      h('button', { onclick: closeDialog }, t('close')),
      createButton)));
  showNumber();
  const renderTemplates = renderWhenChanged(templateSelect, () => templateOptions(templatesOf(state), draft));
  const renderProgress = renderWhenChanged(progress, () => progressView(state.print, state.report));
  const patch = (x) => {
    const templates = templatesOf(x);
    renderTemplates([x.config?.pdf_config]);
    templateSelect.hidden = templates.length === 0;
    noTemplates.hidden = templates.length > 0;
    renderProgress([x.print, x.report]);
    createButton.disabled = x.print.running || x.report.underWay || templates.length === 0 || !x.currentJob;
  };
  return { root, patch };
}

export function mount(container) {
  let view = null;
  // The focus starts on the report type, the first choice of the form.
  const focus = modalFocus(container, (layer) => layer.querySelector('.form select'));
  return (s) => {
    const draft = s.ui.reportDialog ? s.ui.reportDraft : null;
    if (!draft) {
      if (view) container.replaceChildren();
      view = null;
      focus.close();
      return;
    }
    if (view?.draft !== draft || view.language !== s.language) {
      view = { ...buildDialog(s), draft, language: s.language };
      container.replaceChildren(view.root);
    }
    view.patch(s);
    focus.open();
  };
}
