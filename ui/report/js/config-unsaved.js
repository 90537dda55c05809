// Settings that could not be saved: the configuration file could not be read, so changed
// settings hold until the program ends; they are saved once the file reads again. The band
// says so and why, until the user chooses, in a question that says what is lost, to replace
// the file with what the settings show.
import { h, renderWhenChanged } from './dom.js';
import { t } from './i18n.js';
import { state, update, configuredHosts } from './store.js';
import { objectOf, parseJson } from './format.js';
import * as actions from './actions.js';

/** The host's commit "SetConfigUnsaved": {file, reason, copy} while the settings are not saved, {} once they are. */
export function onConfigUnsaved(s, value) {
  const notice = objectOf(parseJson(value, {}));
  s.configUnsaved = typeof notice.file === 'string' && notice.file ? notice : null;
  if (!s.configUnsaved) s.ui = { ...s.ui, replaceConfigQuestion: false };
}

/** The host's event "ConfigReadAgain": the file read again, and its hosts now serve the job list. */
export function onConfigReadAgain(s) {
  actions.useHosts(s, configuredHosts(s.config));
}

function answer(replacing) {
  update((s) => { s.ui = { ...s.ui, replaceConfigQuestion: false }; });
  if (replacing) actions.replaceConfig();
}

function band(notice) {
  return h('div', { class: 'config-unsaved', role: 'alert' },
    h('div', { class: 'notice-text' }, h('strong', {}, t('config_unsaved_title')),
      h('div', {}, t('config_unsaved', { file: notice.file })),
      h('div', { class: 'failed' }, String(notice.reason ?? ''))),
    h('button', { class: 'danger', onclick: () => update((s) => { s.ui = { ...s.ui, replaceConfigQuestion: true }; }) },
      t('config_replace')));
}

function question(notice) {
  return h('div', { class: 'overlay' }, h('div', { class: 'dialog-box replace-config-question', role: 'alertdialog', 'aria-modal': 'true' },
    h('div', { class: 'card-title' }, t('config_replace_title')),
    h('p', {}, t('config_replace_loses', { file: notice.file })),
    notice.copy ? h('p', {}, t('config_replace_copy', { copy: notice.copy })) : null,
    h('div', { class: 'actions' }, h('span', { class: 'grow' }),
      h('button', { class: 'danger', onclick: () => answer(true) }, t('config_replace_confirm')),
      h('button', { class: 'primary', onclick: () => answer(false) }, t('cancel')))));
}

function view() {
  const notice = state.configUnsaved;
  if (!notice) return null;
  return [band(notice), state.ui.replaceConfigQuestion ? question(notice) : null];
}

/** Renders the band and the question into `container`; answers the function that follows the store. */
export function mount(container) {
  const render = renderWhenChanged(container, view);
  return (s) => render([s.configUnsaved, s.ui.replaceConfigQuestion, s.language]);
}
