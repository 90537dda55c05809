// The question the host asks when the program is to close while a report is being made or
// mailed: wait for it, or close and drop it.
import { h, renderWhenChanged } from './dom.js';
import { t } from './i18n.js';
import { state, update } from './store.js';
import * as actions from './actions.js';
import { modalFocus } from './modal-focus.js';

/** The host's event "CloseDuringReport". */
export function askBeforeClosing(s) {
  s.ui = { ...s.ui, closeQuestion: true };
}

function answer(closing) {
  update((s) => { s.ui = { ...s.ui, closeQuestion: false }; });
  if (closing) actions.closeDroppingReport();
}

function question() {
  if (!state.ui.closeQuestion) return null;
  return h('div', { class: 'overlay' }, h('div', { class: 'dialog-box close-question', role: 'alertdialog', 'aria-modal': 'true' },
    h('div', { class: 'card-title' }, t('close_application')),
    h('p', {}, t('close_during_report')),
    h('div', { class: 'actions' }, h('span', { class: 'grow' }),
      h('button', { class: 'danger', onclick: () => answer(true) }, t('close_dropping_report')),
      h('button', { class: 'primary', onclick: () => answer(false) }, t('wait_for_report')))));
}

/** Renders the question into `container`; answers the function that follows the store. */
export function mount(container) {
  const render = renderWhenChanged(container, question);
  // The focus starts on waiting, the answer that loses nothing.
  const focus = modalFocus(container, (layer) => layer.querySelector('button.primary'));
  return (s) => {
    render([s.ui.closeQuestion, s.language]);
    if (s.ui.closeQuestion) focus.open();
    else focus.close();
  };
}
