// Where a report stays when no save dialog could be shown: the report dialog says so and
// offers to open the file or show it in its folder.
import { h } from './dom.js';
import { t } from './i18n.js';
import * as actions from './actions.js';

/** The host's event "PDF_NoSaveDialog": the report stays at this path until the next one. */
export function onNoSaveDialog(s, value) {
  s.print = { ...s.print, keptPath: String(value ?? '') };
}

/** The notice for a finished report that nobody could place; nothing when a dialog was shown. */
export function keptReportNotice(print) {
  if (!print.keptPath) return null;
  return h('div', { class: 'kept-report', role: 'status' },
    h('div', {}, t('report_no_save_dialog')),
    h('div', { class: 'actions' }, h('code', { class: 'path' }, print.keptPath),
      h('button', { onclick: () => actions.executeFile(print.keptPath) }, t('open')),
      h('button', { onclick: () => actions.selectFileInFolder(print.keptPath) }, t('show_in_folder'))));
}
