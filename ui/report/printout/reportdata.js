// The values of one report, read from the job record that the host commits: a job report
// shows the averages of the job's snapshot, a sheet report the scoring document of one
// measurement. Missing members read as empty; nothing here throws on odd data.

const objectOf = (v) => (v && typeof v === 'object' && !Array.isArray(v) ? v : {});
const arrayOf = (v) => (Array.isArray(v) ? v : []);
const numberOf = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

/** Rows [{key, value}] as a map from the key's text. */
function byKey(rows) {
  const map = new Map();
  for (const row of arrayOf(rows)) map.set(String(objectOf(row).key), objectOf(row.value));
  return map;
}

function labOf(value) {
  if (Array.isArray(value)) return value.length >= 3 ? value.slice(0, 3).map(numberOf) : null;
  const v = objectOf(value);
  return 'L' in v ? [numberOf(v.L), numberOf(v.a), numberOf(v.b)] : null;
}

/** Tone values {position: value} of the snapshot's dot gain rows, per ink. */
function toneByInk(dotgainRows) {
  const inks = new Map();
  for (const row of arrayOf(dotgainRows)) {
    const key = arrayOf(row?.key);
    if (key.length < 2) continue;
    const [ink, position] = key;
    if (!inks.has(String(ink))) inks.set(String(ink), { values: {}, targets: {} });
    const entry = inks.get(String(ink));
    entry.values[position] = numberOf(objectOf(row.value).average);
    entry.targets[position] = numberOf(objectOf(row.value).target);
  }
  return inks;
}

function inkTarget(record, name) {
  const target = objectOf(objectOf(record.inktargets)[name]);
  return { density: numberOf(objectOf(target.density).target), tolerance: numberOf(objectOf(target.density).tolerance),
    lab: labOf(target.lab) };
}

/** One row per ink of a job report: averages of the snapshot. */
function jobInks(record) {
  const density = byKey(record.density);
  const deltaE = byKey(record.deltaE);
  const inkValues = byKey(record.inksDeltaE);
  const colorimetric = byKey(record.colorimetric);
  const tones = toneByInk(record.dotgain);
  const names = [...new Set([...density.keys(), ...inkValues.keys(), ...tones.keys()])];
  return names.map((name) => {
    const target = inkTarget(record, name);
    const d = density.get(name) ?? {};
    const lab = colorimetric.get(name) ?? inkValues.get(name) ?? {};
    const tone = tones.get(name) ?? { values: {}, targets: {} };
    return {
      name,
      density: numberOf(d.average), densityMin: numberOf(d.min), densityMax: numberOf(d.max),
      densityTarget: numberOf(d.target) ?? target.density, densityTolerance: target.tolerance,
      deltaE: numberOf((deltaE.get(name) ?? {}).average) ?? numberOf((inkValues.get(name) ?? {}).deltae),
      deltaEMax: numberOf((deltaE.get(name) ?? {}).max),
      lab: labOf(lab), targetLab: labOf(lab.target) ?? target.lab,
      tone: tone.values, toneTarget: tone.targets,
    };
  });
}

/** One row per ink of a sheet report: the measurement's own values. */
function sheetInks(record, sheet) {
  const tones = toneByInk(record.dotgain);
  const colorimetric = byKey(record.colorimetric);
  return arrayOf(sheet.solids).map((solid) => {
    const name = String(solid?.name ?? '');
    const target = inkTarget(record, name);
    const tone = {};
    for (const [position, value] of Object.entries(objectOf(solid.tone))) tone[position] = numberOf(value);
    return {
      name,
      density: numberOf(solid.density), densityMin: null, densityMax: null,
      densityTarget: target.density, densityTolerance: target.tolerance,
      deltaE: numberOf(solid.deltae), deltaEMax: null,
      lab: labOf(solid.lab), targetLab: labOf((colorimetric.get(name) ?? {}).target) ?? target.lab,
      tone, toneTarget: (tones.get(name) ?? { targets: {} }).targets,
    };
  });
}

function measurements(record) {
  const tags = objectOf(record.tags);
  const scores = objectOf(record.measurementsScores);
  return arrayOf(record.measurementsList).map((row) => {
    const value = objectOf(row?.value);
    const key = row?.key;
    return {
      number: key, sheetAndSide: value.sheet_and_side ?? '', time: value.timestamp ?? '',
      score: numberOf(value.score), color: value.color ?? '',
      tags: arrayOf(tags[String(key)]).join(', '),
      scores: Object.fromEntries(arrayOf(scores[String(key)]).map((s) => [s?.name, numberOf(s?.score)])),
    };
  });
}

/** The report's model: {sheetReport, index, press, scoring, inks, overprints, paper, measurements, …}. */
export function reportModel(record, index, report, sheetNumber) {
  const job = objectOf(record);
  const indexDoc = Object.keys(objectOf(index)).length ? objectOf(index) : objectOf(job.index);
  const sheetReport = sheetNumber > 0;
  const sheet = sheetReport ? (Object.keys(objectOf(report)).length ? objectOf(report) : objectOf(job.sheet)) : {};
  const colorimetric = byKey(job.colorimetric);
  const paperRow = colorimetric.get('paper');
  return {
    sheetReport,
    sheetNumber,
    index: indexDoc,
    jobReport: objectOf(indexDoc.report),
    sheetData: objectOf(job.sheetData),
    press: objectOf(job.press),
    scoring: objectOf(job.scoring),
    sheet,
    inks: sheetReport ? sheetInks(job, sheet) : jobInks(job),
    overprints: sheetReport
      ? arrayOf(sheet.overprints).map((o) => ({ name: String(o?.name ?? ''), lab: labOf(o?.lab), deltaE: numberOf(o?.deltae) }))
      : [...byKey(job.overprints)].map(([name, v]) => ({ name, lab: labOf(v), deltaE: numberOf(v.deltae) })),
    paper: sheetReport ? labOf(sheet.paper) : (paperRow ? labOf(paperRow) : null),
    paperTarget: paperRow ? labOf(paperRow.target) : null,
    measurements: measurements(job),
    scores: sheetReport
      ? Object.fromEntries(arrayOf(sheet.scores).map((s) => [s?.name, numberOf(s?.score)]))
      : null,
  };
}
