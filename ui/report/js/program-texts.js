// The program's own fixed texts (its errors, message boxes and reports to the page) in the
// page's language. The program sends them in English; that English is the key by which the
// language file's text is found, and what the page shows when the language file lacks it.
import { translated } from './i18n.js';

// Texts that the program sends whole.
const WHOLE_TEXTS = new Map([
  ['Report is not available for selected job', 'program_report_not_available'],
  ['Error reading job index', 'program_error_reading_job_index'],
  ['Error reading snapshot', 'program_error_reading_snapshot'],
  ['Data for MorvenaTVI exported', 'program_ctp_exported'],
  ['Error exporting data to MorvenaTVI', 'program_ctp_export_error'],
  ['No inks found or no TVI data available.', 'program_ctp_no_inks'],
  ['Cannot process input params', 'program_ctp_bad_input'],
  ['No measurement data was found, check that remote host is a valid MVMove workstation', 'program_ctp_no_measurements'],
  ['no folder dialog can be shown (no display or no dialog program such as zenity)', 'program_no_folder_dialog'],
  ['no file dialog can be shown (no display or no dialog program such as zenity)', 'program_no_file_dialog'],
  ['No mail server given', 'program_mail_no_server'],
  ['Invalid mail server port', 'program_mail_bad_port'],
  ['No recipient given', 'program_mail_no_recipient'],
  ['Error registering host object', 'program_error_host_object'],
  ['OK', 'program_ok'],
  ['Settings brought into range', 'program_config_corrected_title'],
  ['A password can be read by other accounts', 'program_readable_secret_title'],
]);

// Texts that the program sends with a variable part after them (a server's reason, a file
// name, an address), which is kept; a fixed text in that part is shown in the language too.
const PREFIXES = [
  ['Error loading report job: ', 'program_error_loading_job'],
  ['Error loading measurement: ', 'program_error_loading_measurement'],
  ['Error getting jobs: ', 'program_error_getting_jobs'],
  ['Error initializing databases: ', 'program_error_initializing_databases'],
  ['Error deleting jobs: ', 'program_error_deleting_jobs'],
  ['Error getting daily results: ', 'program_error_daily_results'],
  ['Error getting job sheets: ', 'program_error_job_sheets'],
  ['Morvena applications not properly setup for ', 'program_not_set_up'],
  ['Database server is stopped: ', 'program_server_stopped'],
  ['Database server is stopped. ', 'program_server_stopped'],
  ['Unknown data error: ', 'program_unknown_data_error'],
  ['Error saving config: ', 'program_error_saving_config'],
  ['Error loading language: ', 'program_error_loading_language'],
  ['Error processing config document upgrade: ', 'program_error_config_upgrade'],
  ['Error on folder pick: ', 'program_error_folder_pick'],
  ['Error on file pick: ', 'program_error_file_pick'],
  ['Error sending email with SMTP: ', 'program_error_sending_mail'],
  ['Error generating PDF report: ', 'program_error_generating_report'],
  ['Error querying report data: ', 'program_error_report_data'],
  ['Error creating pdf document: ', 'program_error_pdf_document'],
  ['File not found: ', 'program_file_not_found'],
  ['Unknown host function: ', 'program_unknown_host_function'],
  ['not a workstation address: ', 'program_not_an_address'],
  ['The configuration could not be read; it is kept as it is, and changed settings are saved into it once it can be read again: ', 'program_config_unreadable'],
  ['These values could not be used and were replaced: ', 'program_config_corrected'],
  ['Folder of another account: ', 'program_foreign_folder'],
  ['Folder that other accounts may change: ', 'program_open_folder'],
  ['Link of another account: ', 'program_foreign_link'],
  ['Not a folder: ', 'program_not_a_folder'],
  ['This file holds a password, and other accounts can read it. Keep it to your account: ', 'program_readable_secret'],
];

// A reason inside a reason inside a reason is as deep as the program goes.
const MAX_DEPTH = 4;

function inLanguage(text, depth) {
  const whole = WHOLE_TEXTS.get(text);
  if (whole) return translated(whole) ?? text;
  if (depth >= MAX_DEPTH) return text;
  const match = PREFIXES.find(([prefix]) => text.startsWith(prefix));
  if (!match) return text;
  const [prefix, key] = match;
  const detail = inLanguage(text.slice(prefix.length), depth + 1);
  return translated(key, { detail }) ?? prefix + detail;
}

/** A text of the program in the page's language, its variable part kept; any other text as it came. */
export function programText(text) {
  return inLanguage(String(text ?? ''), 0);
}
