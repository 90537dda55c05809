// The printing page's texts: the language object that the host commits ("setLanguage"),
// English where it lacks a key.

const english = {
  pdf_job_report: 'Job report',
  pdf_sheet_report: 'Sheet report',
  pdf_page_of: 'Page {page} of {pages}',
  pdf_printed: 'Printed {date}',
  pdf_no_data: 'No data for this section.',
  pdf_job_details: 'Job details',
  pdf_printing_conditions: 'Printing conditions',
  pdf_measurement_numbers: 'Measurements',
  pdf_summary: 'Summary',
  pdf_dotgain: 'Dot gain',
  pdf_signature: 'Approval',
  pdf_lab_graphs: 'L*a*b* graphs',
  pdf_tvi_graphs: 'Tone value increase',
  pdf_g7_graphs: 'G7 graphs',
  pdf_ctp_graphs: 'CTP curves',
  pdf_sheet_counter: 'Sheet counter',
  pdf_deltae_trend: 'Colour-difference trend',
  pdf_density_trend: 'Density trend',
  pdf_g7: 'G7',
  pdf_job: 'Job',
  pdf_job_id: 'Job id',
  pdf_customer: 'Customer',
  pdf_operator: 'Operator',
  pdf_started: 'Production started',
  pdf_last_measurement: 'Last measurement',
  pdf_sheet_side: 'Sheet and side',
  pdf_measurement: 'Measurement',
  pdf_press: 'Press',
  pdf_perfecting: 'Perfecting',
  pdf_sequence: 'Ink sequence',
  pdf_targetset: 'Target set',
  pdf_scoring: 'Scoring',
  pdf_paper: 'Paper',
  pdf_yes: 'yes',
  pdf_no: 'no',
  pdf_number: 'No.',
  pdf_time: 'Time',
  pdf_score: 'Score',
  pdf_tags: 'Tags',
  pdf_ink: 'Ink',
  pdf_density: 'Density',
  pdf_target: 'Target',
  pdf_deviation: 'Deviation',
  pdf_delta_e: 'ΔE',
  pdf_delta_e_max: 'ΔE max',
  pdf_overprint: 'Overprint',
  pdf_tone: 'Tone',
  pdf_total: 'Total',
  pdf_solids: 'Solids',
  pdf_overprints: 'Overprints',
  pdf_tone_values: 'Tone values',
  pdf_sheets_counted: 'Sheets counted',
  pdf_scans: 'Measurements taken',
  pdf_measured_per_side: 'Measurements per sheet side',
  pdf_signature_printer: 'Printer',
  pdf_signature_customer: 'Customer',
  pdf_signature_date: 'Date',
  pdf_signature_note: 'The printed sheets match the proof and the values in this report.',
  pdf_plate_correction: 'Plate correction (target − measured)',
  pdf_gray_balance: 'Tone value of C, M, Y against K',
  pdf_mid_tone: 'Mid tone (50 %)',
  pdf_tolerance: 'Tolerance',
  pdf_result: 'Result',
  pdf_pass: 'pass',
  pdf_fail: 'fail',
  pdf_density_range: 'Density: lowest, average and highest against the target',
  pdf_score_trend: 'Scores by measurement (total, solids, overprints, tone)',
  pdf_notes: 'Notes',
};

let language = {};

export function setLanguage(value) {
  language = value && typeof value === 'object' && !Array.isArray(value) ? value : {};
}

/** The text of `key`; "{name}" placeholders are filled from `values`. */
export function t(key, values) {
  let text = typeof language[key] === 'string' ? language[key] : (english[key] ?? key);
  for (const [name, value] of Object.entries(values ?? {})) text = text.split(`{${name}}`).join(String(value));
  return text;
}

/** The page's language code for dates and numbers ("lang_code" of the language, else the browser's). */
export function locale() {
  const code = language.lang_code ?? language.language ?? language.code;
  return typeof code === 'string' && code !== '' ? code : undefined;
}
