// Settings: press hosts with the subnet scan, language, monitor, zoom, daily results and the
// PDF report templates.
import { h, renderWhenChanged } from '../dom.js';
import { t, pageLanguage } from '../i18n.js';
import { state, update, configuredHosts } from '../store.js';
import { objectOf, arrayOf, percent, text } from '../format.js';
import * as actions from '../actions.js';
import { isWorkstationAddress } from '../addresses.js';
import { programText } from '../program-texts.js';
import { collatorFor } from '../collation.js';

export const SECTION_NAMES = ['job_details', 'printing_conditions', 'measurement_numbers', 'summary', 'dotgain',
  'signature', 'lab_graphs', 'tvi_graphs', 'g7_graphs', 'ctp_graphs', 'sheet_counter', 'deltae_trend',
  'density_trend', 'g7'];
export const PAPERS = ['A4', 'A3', 'Letter'];
const ZOOMS = [0.8, 0.9, 1, 1.1, 1.25, 1.5];
export const LOGO_PICKER_ID = 'pdf-company-logo';

/** The host list being edited (a copy of the configured one until saved). */
function draftHosts() {
  return state.ui.hostDraft ?? configuredHosts();
}

function setDraftHosts(hosts) {
  update((s) => { s.ui = { ...s.ui, hostDraft: hosts, settingsVersion: (s.ui.settingsVersion ?? 0) + 1 }; });
}

/** The hosts worth keeping: an address given, no address twice. */
export function cleanHosts(hosts) {
  const seen = new Set();
  return hosts.map((host) => ({ name: String(host.name ?? '').trim(), ip: String(host.ip ?? '').trim() }))
    .filter((host) => host.ip !== '' && !seen.has(host.ip) && seen.add(host.ip));
}

/** Whether a row of the host list can be kept: a workstation address, or nothing at all. */
export function hostRowAccepted(host) {
  const name = String(host?.name ?? '').trim();
  const ip = String(host?.ip ?? '').trim();
  return (name === '' && ip === '') || isWorkstationAddress(ip);
}

/** The host list: each address is checked where it is typed, and a list with an address
 *  that is none is neither saved nor applied. */
function hostsCard() {
  const hosts = draftHosts();
  const listAccepted = () => draftHosts().every(hostRowAccepted);
  const apply = h('button', { title: t('apply_hint'), onclick: () => {
    if (listAccepted()) actions.reloadRemoteHosts(cleanHosts(draftHosts()));
  } }, t('apply'));
  const save = h('button', { class: 'primary', onclick: () => {
    if (!listAccepted()) return;
    actions.saveHosts(cleanHosts(draftHosts()));
    update((s) => { s.ui = { ...s.ui, hostDraft: null }; });
  } }, t('save'));
  const showButtons = () => { apply.disabled = save.disabled = !listAccepted(); };
  const row = (host, i) => {
    const note = h('div', { class: 'failed field-note', role: 'alert' }, t('address_invalid'));
    const address = h('input', { value: host.ip, placeholder: '192.168.0.10' });
    // The note goes as soon as the address is right, and comes when the field is left wrong.
    const showNote = (always) => {
      const accepted = hostRowAccepted(draftHosts()[i]);
      if (accepted || always) note.hidden = accepted;
      address.classList.toggle('invalid', !note.hidden);
    };
    const edit = (field) => (event) => {
      const next = draftHosts().map((item) => ({ ...item }));
      next[i][field] = event.target.value;
      update((s) => { s.ui = { ...s.ui, hostDraft: next }; });
      showNote(false);
      showButtons();
    };
    address.addEventListener('input', edit('ip'));
    address.addEventListener('change', () => showNote(true));
    showNote(true);
    return h('tr', {},
      h('td', {}, h('input', { value: host.name, placeholder: t('host_name'), oninput: edit('name') })),
      h('td', {}, address, note),
      h('td', {}, h('button', { class: 'link danger', onclick: () => setDraftHosts(draftHosts().filter((_, j) => j !== i)) }, t('remove'))));
  };
  showButtons();
  return h('div', { class: 'card' },
    h('div', { class: 'card-title' }, t('press_hosts')),
    h('table', { class: 'grid compact form-grid' },
      h('thead', {}, h('tr', {}, h('th', {}, t('host_name')), h('th', {}, t('host_address')), h('th', {}))),
      h('tbody', {}, hosts.map(row))),
    h('div', { class: 'actions' },
      h('button', { onclick: () => setDraftHosts([...draftHosts(), { name: '', ip: '' }]) }, t('add_host')),
      h('span', { class: 'grow' }),
      apply,
      save));
}

function scanCard(scan) {
  const percent = scan.total > 0 ? Math.round((scan.current / scan.total) * 100) : 0;
  const known = new Set(draftHosts().map((host) => host.ip));
  return h('div', { class: 'card scan' },
    h('div', { class: 'card-title' }, t('find_workstations'),
      scan.ip && !scan.noAddress ? h('span', { class: 'muted' }, ` · ${t('own_address', { ip: scan.ip })}`) : null),
    h('div', { class: 'actions' },
      scan.running
        ? h('button', { class: 'danger', onclick: () => actions.cancelSearchForIPs() }, t('cancel'))
        : h('button', { onclick: () => actions.searchForIPs() }, t('search_subnet')),
      scan.running || scan.total > 0
        ? h('div', { class: 'progress' }, h('div', { class: 'bar', style: { width: `${percent}%` } }))
        : null,
      scan.running || scan.total > 0 ? h('span', { class: 'muted' }, t('scan_progress', { current: text(scan.current), total: text(scan.total) })) : null),
    scan.noAddress ? h('p', { class: 'failed empty-note', role: 'alert' }, t('scan_no_address')) : null,
    arrayOf(scan.available).length === 0
      ? (scan.noAddress ? null : h('p', { class: 'muted empty-note' }, scan.running ? t('scan_running') : (scan.total > 0 ? t('scan_none') : t('scan_hint'))))
      : h('table', { class: 'grid compact found' }, h('tbody', {}, arrayOf(scan.available).map((found) => h('tr', {},
        h('td', {}, text(found?.ip)),
        h('td', {}, found?.accountNeeded === true
          ? h('span', { class: 'muted', title: t('scan_account_needed_hint') }, t('scan_account_needed'))
          : text(found?.press)),
        h('td', {}, known.has(found?.ip)
          ? h('span', { class: 'muted' }, t('already_added'))
          : h('button', { onclick: () => setDraftHosts([...draftHosts(), { name: String(found?.press ?? ''), ip: String(found?.ip ?? '') }]) }, t('add'))))))));
}

/** The languages to choose from: every language file that the host could load, by its own name
 *  in the page language's order, and the one in use (by its code when it is not among them). */
function languageChoices(listed, inUse) {
  const { compare } = collatorFor(pageLanguage());
  const choices = arrayOf(listed).filter((item) => !('error' in item))
    .map((item) => ({ code: item.code, name: String(item.name || item.code) }))
    .sort((a, b) => compare(a.name, b.name));
  const code = String(inUse ?? '');
  return choices.some((choice) => choice.code === code) ? choices : [{ code, name: code || '–' }, ...choices];
}

function languageField(config, languages) {
  const broken = arrayOf(languages).filter((item) => 'error' in item);
  return [h('label', {}, t('language'), h('select', { onchange: (event) => actions.setLanguage(event.target.value) },
    languageChoices(languages, config.language).map(({ code, name }) => h('option', { value: code, selected: config.language === code }, name)))),
  broken.length === 0 ? null : h('div', { class: 'failed field-note language-errors', role: 'alert' },
    broken.map((item) => h('div', {}, `${item.code}: ${programText(String(item.error))}`)))];
}

function generalCard(config, languages) {
  const monitor = h('input', { type: 'number', min: 0, step: 1, value: String(config.active_monitor ?? 0), class: 'short' });
  const days = h('input', { type: 'number', min: 1, step: 1, value: String(config.piechart_past_days ?? 7), class: 'short' });
  const zoom = Number(config.ui_zoom_level) || 1;
  return h('div', { class: 'card' },
    h('div', { class: 'card-title' }, t('general')),
    h('div', { class: 'form' },
      languageField(config, languages),
      h('label', {}, t('monitor'), h('span', { class: 'inline' }, monitor,
        h('button', { onclick: () => actions.setActiveMonitor(monitor.value) }, t('apply')))),
      h('label', {}, t('zoom'), h('select', { onchange: (event) => {
        const value = Number(event.target.value);
        document.documentElement.style.zoom = String(value);
        actions.saveConfig({ ui_zoom_level: value });
      } }, ZOOMS.map((value) => h('option', { value: String(value), selected: Math.abs(value - zoom) < 0.001 }, percent(Math.round(value * 100)))))),
      h('label', {}, t('daily_days'), h('span', { class: 'inline' }, days,
        h('button', { onclick: () => {
          const value = Math.max(1, Math.round(Number(days.value) || 7));
          actions.saveConfig({ piechart_past_days: value });
        } }, t('apply')))),
      h('label', {}, t('diagnostics'), h('span', { class: 'inline' },
        h('button', { class: 'link', onclick: () => actions.openDevTools() }, t('open_devtools')),
        h('button', { class: 'link', onclick: () => actions.openJobDBForDebug() }, t('open_job_database'))))));
}

/** The template being edited: what was typed into it survives the editor being built anew
 *  (another language, another setting saved), also when saving it failed. */
function templateDraft(template) {
  const key = String(template.name ?? '');
  const drafts = state.ui.templateDrafts ?? {};
  if (drafts[key]) return drafts[key];
  const draft = JSON.parse(JSON.stringify(template));
  draft.print_report = objectOf(draft.print_report);
  draft.sheet_report = objectOf(draft.sheet_report);
  draft.company_logo = String(draft.company_logo ?? '');
  state.ui.templateDrafts = { ...drafts, [key]: draft };
  return draft;
}

/** Forgets the edits of templates that were renamed or deleted: a new one of such a name starts afresh. */
function keepTemplateDrafts(templates) {
  const names = new Set(templates.map((template) => String(template.name ?? '')));
  state.ui.templateDrafts = Object.fromEntries(Object.entries(state.ui.templateDrafts ?? {}).filter(([name]) => names.has(name)));
}

function templateEditor(template, index, config) {
  const draft = templateDraft(template);
  // The logo is an image file; a typed path that names none would print no logo, so it is not saved.
  const logoProblem = h('div', { class: 'failed field-note', role: 'alert' }, t('logo_not_image'));
  const saveButton = h('button', { class: 'primary', onclick: () => save() }, t('save_template'));
  const checkLogo = () => {
    const usable = draft.company_logo === '' || isImageFile(draft.company_logo);
    logoProblem.hidden = usable;
    saveButton.disabled = !usable;
  };
  // The file dialog's answer arrives in this field as typed text (its id names it).
  const logo = h('input', { value: draft.company_logo, id: LOGO_PICKER_ID, class: 'logo-path',
    oninput: (event) => { draft.company_logo = event.target.value; checkLogo(); } });
  checkLogo();
  const save = () => {
    const templates = arrayOf(config.pdf_config).map((item, i) => (i === index ? draft : item));
    actions.saveConfig({ pdf_config: templates });
  };
  const sectionBoxes = (report) => h('div', { class: 'checks' }, SECTION_NAMES.map((name) => h('label', { class: 'check-label' },
    h('input', { type: 'checkbox', checked: Boolean(draft[report][name]), onchange: (event) => { draft[report][name] = event.target.checked; } }),
    t(`section_${name}`))));
  return h('div', { class: 'template-editor' },
    h('div', { class: 'form' },
      h('label', {}, t('company_name'), h('input', { value: draft.company_name ?? '', oninput: (event) => { draft.company_name = event.target.value; } })),
      h('label', {}, t('company_logo'), h('span', { class: 'inline' }, logo,
        h('button', { title: t('choose_logo_file_hint'), onclick: () => actions.pickFile(LOGO_PICKER_ID) }, t('choose_file')))),
      logoProblem,
      h('label', {}, t('paper'), h('select', { onchange: (event) => { draft.paper = event.target.value; } },
        PAPERS.map((paper) => h('option', { value: paper, selected: (draft.paper || 'A4') === paper }, paper)))),
      h('label', {}, t('margin_mm'), h('input', { type: 'number', min: 0, step: 0.5, class: 'short', value: String(draft.margin ?? 0),
        oninput: (event) => { draft.margin = Number(event.target.value) || 0; } }))),
    h('div', { class: 'two-col' },
      h('div', {}, h('h4', {}, t('job_report_sections')), sectionBoxes('print_report')),
      h('div', {}, h('h4', {}, t('sheet_report_sections')), sectionBoxes('sheet_report'))),
    h('div', { class: 'actions' }, h('span', { class: 'grow' }), saveButton));
}

const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'bmp', 'svg', 'webp'];

/** Whether `path` names a file with an image's extension (a folder does not). */
export function isImageFile(path) {
  const name = String(path ?? '').trim().split(/[/\\]/).pop();
  const dot = name.lastIndexOf('.');
  return dot > 0 && IMAGE_EXTENSIONS.includes(name.slice(dot + 1).toLowerCase());
}

function templatesCard(config) {
  const templates = arrayOf(config.pdf_config).filter((item) => item && typeof item === 'object');
  keepTemplateDrafts(templates);
  const selected = Math.min(Math.max(state.pdfIndex, 0), templates.length - 1);
  const name = h('input', { placeholder: t('template_name'), class: 'medium' });
  const current = templates[selected];
  return h('div', { class: 'card templates' },
    h('div', { class: 'card-title' }, t('pdf_templates')),
    h('div', { class: 'actions' },
      h('select', { onchange: (event) => update((s) => { s.pdfIndex = Number(event.target.value); }) },
        templates.map((template, i) => h('option', { value: String(i), selected: i === selected }, template.name || '–'))),
      name,
      h('button', { onclick: () => name.value.trim() && actions.addNewPDF('', name.value.trim()) }, t('new_template')),
      h('button', { disabled: !current, onclick: () => current && name.value.trim() && actions.addNewPDF(current.name, name.value.trim()) }, t('rename')),
      h('button', { class: 'danger', disabled: !current, onclick: () => current && actions.addNewPDF(current.name, '') }, t('delete'))),
    current ? templateEditor(current, selected, config) : h('p', { class: 'muted empty-note' }, t('no_templates')));
}

export function mount(container) {
  const slots = { hosts: h('div'), scan: h('div'), general: h('div'), templates: h('div') };
  container.append(h('div', { class: 'settings-grid' }, h('div', {}, slots.hosts, slots.scan), h('div', {}, slots.general)),
    slots.templates);
  const render = Object.fromEntries(Object.entries(slots).map(([name, slot]) => [name, renderWhenChanged(slot, () => builders[name]())]));
  const builders = {
    hosts: () => hostsCard(),
    scan: () => scanCard(state.scan),
    general: () => [generalCard(objectOf(state.config), state.languages),
      state.version ? h('p', { class: 'muted version' }, t('version', { version: state.version })) : null],
    templates: () => templatesCard(objectOf(state.config)),
  };
  return (s) => {
    render.hosts([s.config, s.language, s.ui.settingsVersion]);
    render.scan([s.scan, s.language, s.config, s.ui.settingsVersion]);
    render.general([s.config, s.language, s.languages, s.version]);
    render.templates([JSON.stringify(s.config?.pdf_config ?? null), s.language, s.pdfIndex]);
  };
}
