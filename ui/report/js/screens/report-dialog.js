// The report dialog: job or sheet report with a template, optionally mailed; shows the
// report's progress and where the file went.
import { h } from '../dom.js';
import { t } from '../i18n.js';
import { state, update } from '../store.js';
import { objectOf, arrayOf } from '../format.js';
import * as actions from '../actions.js';
import { shownMeasurement } from './jobview.js';
import { keptReportNotice } from '../kept-report.js';

const MAIL_SETTINGS_KEY = 'mvreport.mail';
export const SHEET_REPORT = 'Sheet report';
export const JOB_REPORT = 'Job report';

/** The mail server settings kept by the page, without the password (never stored). */
function storedMailSettings() {
  try {
    return objectOf(JSON.parse(localStorage.getItem(MAIL_SETTINGS_KEY) ?? '{}'));
  } catch {
    return {};
  }
}

function storeMailSettings(draft) {
  const { smtp_host, smtp_port, smtp_use_authentication, smtp_user, smtp_from, email } = draft;
  try {
    localStorage.setItem(MAIL_SETTINGS_KEY, JSON.stringify({ smtp_host, smtp_port, smtp_use_authentication, smtp_user, smtp_from, email }));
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
        reportType: JOB_REPORT, template: 0, number: shownMeasurement(s.currentJob), email: '', smtp_password: '',
        smtp_host: '', smtp_port: 587, smtp_use_authentication: false, smtp_user: '', smtp_from: '', ...mail,
      },
    };
    s.print = { running: false, progress: 0, path: null, mailing: '' };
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

function progressView(print) {
  if (!print.running && print.path === null) return null;
  const done = !print.running && print.path !== null;
  return h('div', { class: 'print-progress' },
    h('div', { class: 'progress' }, h('div', { class: 'bar', style: { width: `${print.progress}%` } })),
    h('div', { class: 'muted' }, done ? t('report_done') : t('report_progress', { percent: print.progress })),
    done && print.path ? h('div', { class: 'actions' }, h('code', { class: 'path' }, print.path),
      h('button', { onclick: () => actions.executeFile(print.path) }, t('open')),
      h('button', { onclick: () => actions.selectFileInFolder(print.path) }, t('show_in_folder'))) : null,
    done && !print.path ? keptReportNotice(print) ?? h('div', { class: 'muted' }, t('report_in_printout_folder')) : null,
    print.mailing ? h('div', { class: 'muted' }, t(`mail_${print.mailing}`)) : null);
}

function dialogBody(s) {
  const draft = s.ui.reportDraft;
  const templates = arrayOf(s.config?.pdf_config);
  const isSheet = draft.reportType === SHEET_REPORT;
  const create = () => {
    storeMailSettings(draft);
    actions.printPDF(buildPrintRequest(draft, s.currentJob, templates, s.openJob?.sheetAndSide));
  };
  return h('div', { class: 'dialog-box', role: 'dialog', 'aria-modal': 'true' },
    h('div', { class: 'card-title' }, t('create_report'), h('span', { class: 'grow' }),
      h('button', { class: 'link', onclick: closeDialog, title: t('close') }, '✕')),
    h('div', { class: 'form' },
      h('label', {}, t('report_type'), h('select', { onchange: (event) => update((x) => { x.ui = { ...x.ui, reportDraft: { ...draft, reportType: event.target.value } }; }) },
        h('option', { value: JOB_REPORT, selected: !isSheet }, t('job_report')),
        h('option', { value: SHEET_REPORT, selected: isSheet }, t('sheet_report')))),
      isSheet ? field(draft, 'number', t('measurement'), { type: 'number', min: 1, class: 'short' }) : null,
      h('label', {}, t('template'), templates.length === 0 ? h('span', { class: 'muted' }, t('no_templates'))
        : h('select', { onchange: (event) => { draft.template = Number(event.target.value); } },
          templates.map((template, i) => h('option', { value: String(i), selected: i === draft.template }, template?.name || '–')))),
      field(draft, 'email', t('email_to'), { type: 'text', placeholder: 'name@example.com', title: t('email_hint') })),
    h('details', { class: 'mail-settings' }, h('summary', {}, t('mail_server')),
      h('div', { class: 'form' },
        field(draft, 'smtp_host', t('smtp_host')),
        field(draft, 'smtp_port', t('smtp_port'), { type: 'number', min: 1, max: 65535, class: 'short' }),
        field(draft, 'smtp_from', t('smtp_from')),
        field(draft, 'smtp_use_authentication', t('smtp_use_authentication'), { type: 'checkbox' }),
        field(draft, 'smtp_user', t('smtp_user')),
        field(draft, 'smtp_password', t('smtp_password'), { type: 'password', autocomplete: 'off' }))),
    progressView(s.print),
    h('div', { class: 'actions' }, h('span', { class: 'grow' }),
      h('button', { onclick: closeDialog }, t('close')),
      h('button', { class: 'primary', disabled: s.print.running || templates.length === 0 || !s.currentJob, onclick: create }, t('create'))));
}

export function mount(container) {
  return (s) => {
    container.replaceChildren();
    if (!s.ui.reportDialog || !s.ui.reportDraft) return;
    container.append(h('div', { class: 'overlay' }, dialogBody(s)));
  };
}
