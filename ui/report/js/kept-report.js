// Where a report stays when nobody chose its file (no save dialog could be shown, or it was
// cancelled): the report dialog names the file and offers to open it or show it in its folder.
import { h } from './dom.js';
import { t } from './i18n.js';
import * as actions from './actions.js';

/** The host's event "PDF_NoSaveDialog": the report stays at this path until the next one. */
export function onNoSaveDialog(s, value) {
  s.print = { ...s.print, keptPath: String(value ?? ''), keptBecause: 'no-dialog' };
}

/** The host's event "PDF_SaveCancelled": the same after a cancelled save dialog. */
export function onSaveCancelled(s, value) {
  s.print = { ...s.print, keptPath: String(value ?? ''), keptBecause: 'cancelled' };
}

/** The notice for a finished report that nobody placed; nothing when a file was chosen. */
export function keptReportNotice(print) {
  if (!print.keptPath) return null;
  return h('div', { class: 'kept-report', role: 'status' },
    h('div', {}, print.keptBecause === 'cancelled' ? t('report_save_cancelled') : t('report_no_save_dialog')),
    h('div', { class: 'actions' }, h('code', { class: 'path' }, print.keptPath),
      h('button', { onclick: () => actions.executeFile(print.keptPath) }, t('open')),
      h('button', { onclick: () => actions.selectFileInFolder(print.keptPath) }, t('show_in_folder'))));
}
