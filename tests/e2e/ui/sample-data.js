// Sample workstation data in the shapes the host sends (job rows, job record, reports),
// and a scenario that answers the page's operations with them.
(() => {
  const inks = [['Cyan', [55, -37, -50]], ['Magenta', [48, 74, -3]], ['Yellow', [89, -5, 93]], ['Black', [16, 0, 0]]];
  const colours = ['green', 'green', 'yellow', 'green', 'red'];
  const pad = (n) => String(n).padStart(6, '0');
  const time = (i) => new Date(Date.UTC(2026, 11, 1, 6) + i * 37 * 60000).toISOString().replace('.000', '');

  function jobRow(i, thread) {
    return {
      d: `jobdb-${pad(i)}`, p: 'Press 1', t: time(i), c: `Customer ${1 + (i * 7) % 13}`, s: 55 + (i * 13) % 45,
      w: colours[i % colours.length], i: i % 2 ? 'ISO 12647-2 PC1' : 'PSO Coated v3', a: 0, l: 1 + (i % 2),
      x: i * 40, r: 3600000 + i * 60000, _id: `job-${pad(i)}`, threadId: thread, already: 0,
    };
  }

  function snapshotRows(count) {
    const measurementsList = [];
    const measurementsScores = {};
    for (let n = 1; n <= count; n += 1) {
      const score = 60 + (n * 17) % 40;
      measurementsList.push({ key: n, value: { sheet_and_side: n % 3 ? '1Front' : '1Back', timestamp: time(n), score, color: score > 80 ? 'green' : score > 65 ? 'yellow' : 'red' } });
      measurementsScores[n] = [{ name: 'total', score }, { name: 'solids', score: score + 3 }, { name: 'overprints', score: score - 4 }, { name: 'tone', score: score - 1 }];
    }
    return { measurementsList, measurementsScores };
  }

  function scoring(jobId, n) {
    return {
      _id: `${jobId}:scoring_${n}`, type: 'scoring', job: jobId, number: n, sheet_and_side: '1Front', timestamp: time(n),
      score: 60 + (n * 17) % 40, color: 'green',
      scores: [{ name: 'total', score: 82 }, { name: 'solids', score: 88 }, { name: 'overprints', score: 75 }, { name: 'tone', score: 80 }],
      paper: [95.1, 0.4, -2.1],
      solids: inks.map(([name, lab], k) => ({ name, density: 1.4 + k * 0.05, deltae: 1.2 + k * 0.7, lab, tone: { 25: 10.5 + k, 50: 15.2 + k, 75: 11.1 } })),
      overprints: [{ name: 'Red', lab: [47, 68, 48], deltae: 3.1 }, { name: 'Green', lab: [50, -65, 27], deltae: 4.2 }, { name: 'Blue', lab: [24, 22, -46], deltae: 2.7 }],
    };
  }

  function record(jobId, count, reload) {
    const { measurementsList, measurementsScores } = snapshotRows(count);
    return {
      isMove: false, isReload: Boolean(reload),
      index: { _id: jobId, db_name: jobId.replace('job', 'jobdb'), name: `Job ${jobId.slice(4)}`, customer: 'Customer 5', press: 'Press 1',
        targetset: 'ISO 12647-2 PC1', timestamp: time(3), current_scoring: 84, current_scoring_color: 'green', sheets_counted_total: 1200,
        sheets: [{ number: 1, side: 'Front', status: {} }, { number: 1, side: 'Back', status: {} }] },
      press: { perfector_position: 4, name: 'Press 1', sequence: ['K', 'C', 'M', 'Y'] },
      status: { state: 'measured' }, sheet: scoring(jobId, count), report: {}, scoring: { limits: { tone: 4 } },
      measurementsList, measurementsScores, recentMeasurement: {},
      inktargets: Object.fromEntries(inks.map(([name, lab]) => [name, { name, color_id: name, density: { target: 1.45, tolerance: 0.1 }, lab }])),
      density: inks.map(([name], k) => ({ key: name, value: { average: 1.41 + k * 0.04, target: 1.45, min: 1.3, max: 1.6, count } })),
      deltaE: inks.map(([name], k) => ({ key: name, value: { average: 1.5 + k, max: 3.2 + k, count } })),
      inksDeltaE: inks.map(([name, lab], k) => ({ key: name, value: { L: lab[0], a: lab[1], b: lab[2], deltae: 1.5 + k, density: 1.42 } })),
      overprints: [{ key: 'Red', value: { L: 47, a: 68, b: 48, deltae: 3.1 } }, { key: 'Green', value: { L: 50, a: -65, b: 27, deltae: 4.2 } }, { key: 'Blue', value: { L: 24, a: 22, b: -46, deltae: 2.7 } }],
      dotgain: inks.flatMap(([name], k) => [25, 50, 75].map((p) => ({ key: [name, p], value: { average: (p === 50 ? 15 : 11) + k * 1.8, target: p === 50 ? 14 : 11 } }))),
      midtone: inks.map(([name], k) => ({ key: name, value: { average: 15 + k, target: 14 } })),
      colorimetric: [{ key: 'paper', value: { L: 95.1, a: 0.4, b: -2.1, target: [95, 0, -2] } }, ...inks.map(([name, lab]) => ({ key: name, value: { L: lab[0], a: lab[1], b: lab[2], target: lab } }))],
      sheetData: { number: 1, side: 'Front' }, tags: { 4: ['approved'] },
    };
  }

  const config = {
    _id: 'config-report', _rev: '3-abc',
    remote_hosts: [{ name: 'Speedmaster XL', ip: '127.0.0.2' }, { name: 'Rapida 106', ip: '127.0.0.3' }],
    language: 'en',
    pdf_config: [{ name: 'Daily', company_name: 'Print Shop Ltd', company_logo: '', paper: 'A4', margin: 10,
      print_report: { job_details: true, summary: true, dotgain: true }, sheet_report: { job_details: true } }],
    joblist_sorting_field: 't', joblist_sorting_direction: -1, input_sources: [], default_targetset: '', default_spot_targetset: '',
    ui_zoom_level: 1, active_monitor: 0, startup_watch: false, currentjob_name: '', currentjob_host: '', disabled_graphs: {},
    piechart_past_days: 7, fixed_width: 0, fixed_height: 0,
  };

  async function language(code) {
    const response = await fetch(`../../../ui/lang/${code}.json`);
    return response.json();
  }

  // Answers the page like the program does, with two hosts: one up with `jobCount` jobs, one down.
  function scenario(jobCount) {
    let openJob = '';
    return async (name, arg, host) => {
      if (name === 'InitialLoad') {
        host.commit('SetAppVersion', '1.0.0.0');
        host.commit('setLanguage', await language(config.language));
        host.commit('LoadConfig', config);
        host.commit('InitializeSorting', JSON.stringify({ field: config.joblist_sorting_field, direction: config.joblist_sorting_direction }));
        host.commit('SetRemote', 'True');
        host.commit('SetHostUp', JSON.stringify({ ip: '127.0.0.2', index: 0 }));
        host.commit('SetHostDown', '127.0.0.3');
        for (let first = jobCount; first > 0; first -= 250) {
          const rows = [];
          for (let i = first; i > Math.max(0, first - 250); i -= 1) rows.push(jobRow(i, 0));
          host.commit('SetJobsCount', { ip: '127.0.0.2', count: jobCount - first + rows.length, total: jobCount, lastjob: time(jobCount) });
          host.commit('LoadJobs', rows);
        }
      } else if (name === 'FetchDailyReport') {
        host.commit('SetDailyReportData', { ip: '127.0.0.2', data: [{ key: '2026-12-01', value: { total_green: 14, total_yellow: 5, total_red: 2 } }], jobs: [] });
      } else if (name === 'LoadJob') {
        const request = JSON.parse(arg);
        openJob = request.name;
        host.commit('LoadCurrentJob', record(request.name, 9, request.initial));
      } else if (name === 'LoadMeasurementAround') {
        const step = JSON.parse(arg);
        host.commit('LoadJobData_sheet', scoring(openJob, Math.max(1, Math.min(9, step.current + step.isPlus))));
      } else if (name === 'SetLanguage') {
        config.language = arg;
        host.commit('LoadConfig', config);
        host.commit('setLanguage', await language(arg));
      } else if (name === 'SearchForIPs') {
        host.commit('SetSearchingIP', '127.0.0.10');
        host.commit('SetIPResults', JSON.stringify({ total: 254, current: 120, available: [{ ip: '127.0.0.2', press: 'Speedmaster XL' }, { ip: '127.0.0.44', press: 'Press 4' }, { ip: '127.0.0.61', accountNeeded: true }] }));
      }
    };
  }

  window.mvSample = { jobRow, record, scoring, config, scenario, time };
})();
