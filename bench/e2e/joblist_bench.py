#!/usr/bin/env python3
"""Times the main page's job list against a workstation of many jobs, driving the real page of
MVReport over its DevTools port:
  - program start -> first rows on screen, -> all rows listed, and the part from first rows to
    all rows against the same paging requests asked bare (as the job-list worker asks them);
  - with --cold, the first start against a workstation whose views are not built yet: start ->
    all rows listed and the message boxes shown, beside the time the bare view queries take to
    build the same views on a copy of the job index on the same workstation;
  - a click on a row's check box -> the next frame, while the list loads and after it;
  - after loading, a click on a column head (sorting), on the pager, and a switch to another
    screen and back to the job list -> the next frame;
  - a key stroke in the search box -> the next frame (with the filtered rows drawn);
  - the bridge messages the page receives, by commit name, and their bytes.

usage: joblist_bench.py --build BUILD_DIR [--host 127.0.0.2] [--jobs 50000] [--runs 3] [--reuse] [--cold]

Loopback only: the workstation is a pouchdb-server on --host:5984, filled with mv-fixture
(--reuse takes a workstation that already answers there as it is); MVReport opens its DevTools
endpoint as a Unix socket in the run's own home. MVReport shows its window on an Xvfb display of the benchmark's own: a page without a window counts as
hidden and gets no frames.
"""
import argparse
import json
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup_bench  # noqa: E402
from devtools_client import PageSession, wait_for_page  # noqa: E402

JOB_INDEX = 'morvena-jobs'
BARE_COPY = 'morvena-jobs-bare-copy'
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
MESSAGE_BOX = 'Message: '
# Typed as it comes, also in full width through an input method, and without the accents,
# vowel points and letter forms that the fixture's customers are written with.
SEARCHES = ['customer 1', 'job-0012', 'pso', 'ｃｕｓｔｏｍｅｒ ２', 'елка', 'κοσμος 1', "ושות'", 'الامل 2024', 'مكتبة السلام']

# Keeps what the page receives (measured after the run, so that measuring costs the page
# nothing meanwhile) and how long its input waits for the next frame; installed as soon as the
# page can be reached, so the first few messages before that are not counted.
PROBE = r'''
(() => {
  if (window.__mvBench) return true;
  const bench = { received: [], latencies: [], phase: 'loading' };
  window.__mvBench = bench;
  window.chrome.webview.addEventListener('message', (event) => { bench.received.push(event.data); });
  const follow = (kindOf) => (event) => {
    const kind = kindOf(event.target);
    const phase = bench.phase;
    const start = event.timeStamp;
    requestAnimationFrame(() => setTimeout(() => bench.latencies.push({ kind, phase, ms: performance.now() - start }), 0));
  };
  const clickKind = (target) => {
    const screen = target.closest('[data-screen]')?.dataset.screen;
    if (screen) return screen === 'jobs' ? 'to-jobs' : 'from-jobs';
    // Text columns apart from the numbers and the date (the seventh column).
    const head = target.closest('thead th');
    if (head) return head.classList.contains('num') || head.cellIndex === 6 ? 'sort' : 'sort-text';
    if (target.closest('.pager')) return 'page';
    return 'click';
  };
  document.addEventListener('click', follow(clickKind), true);
  document.addEventListener('keydown', follow(() => 'key'), true);
  return true;
})()
'''
# Bytes as the host writes them (JSON text; the page's texts are ASCII but for a few letters).
PROBE_SUMMARY = r'''
(() => {
  const encoder = new TextEncoder();
  const summary = { messages: 0, bytes: 0, byName: {}, latencies: window.__mvBench.latencies };
  for (const data of window.__mvBench.received) {
    const size = encoder.encode(typeof data === 'string' ? data : JSON.stringify(data)).length;
    const name = data && typeof data === 'object' ? (data._commit ?? data._event ?? '_log') : String(data);
    summary.messages += 1;
    summary.bytes += size;
    const entry = summary.byName[name] ?? (summary.byName[name] = { count: 0, bytes: 0 });
    entry.count += 1;
    entry.bytes += size;
  }
  return summary;
})()
'''
CHECK_BOX = r'''
(() => {
  const box = document.querySelector('table.jobs tbody tr[data-key^="0:"] td.check input');
  if (!box) return null;
  const r = box.getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
})()
'''
SEARCH_BOX = r'''
(() => { const r = document.querySelector('input.search').getBoundingClientRect(); return [r.x + 20, r.y + r.height / 2]; })()
'''
# The middle of the first element that the selector finds, scrolled into sight, or null.
MIDDLE_OF = r'''
((selector) => {
  const element = document.querySelector(selector);
  if (!element) return null;
  element.scrollIntoView({ block: 'nearest' });
  const r = element.getBoundingClientRect();
  return [r.x + r.width / 2, r.y + r.height / 2];
})(%s)
'''
# Column heads by field position: score, customer and job (texts), then date, which leaves the
# list sorted as before (newest first).
SORT_HEADS = ['table.jobs thead th:nth-child(8)', 'table.jobs thead th:nth-child(4)', 'table.jobs thead th:nth-child(3)',
              'table.jobs thead th:nth-child(7)']
PAGER_BUTTONS = ['.pager button:nth-child(4)', '.pager button:nth-child(2)']
OTHER_SCREENS = ['[data-screen="settings"]', '[data-screen="job"]']


def port_answers(host, port):
    try:
        with socket.create_connection((host, port), timeout=0.5):
            return True
    except OSError:
        return False


def couch(url, body=None):
    request = urllib.request.Request(url, data=None if body is None else json.dumps(body).encode(),
                                     headers={'Content-Type': 'application/json'})
    with urllib.request.urlopen(request, timeout=120) as answer:
        return json.load(answer)


def bare_paging(host):
    """The worker's whole-list requests asked directly: answers (seconds, rows)."""
    base = 'http://%s:5984/%s' % (host, JOB_INDEX)
    started = time.monotonic()
    rows_seen = 0
    start_key = None
    while True:
        query = 'descending=true&limit=251'
        if start_key is not None:
            query += '&startkey=%s&startkey_docid=%s' % (urllib.parse.quote(json.dumps(start_key[0])),
                                                        urllib.parse.quote(start_key[1]))
        rows = couch('%s/_design/jobs/_view/timestamp?%s' % (base, query))['rows']
        page = rows[:250]
        answer = couch('%s/_design/report/_view/joblist' % base, {'keys': [row['id'] for row in page]})
        rows_seen += len(answer['rows'])
        if len(rows) <= 250:
            return time.monotonic() - started, rows_seen
        start_key = (rows[250]['key'], rows[250]['id'])


def couch_send(method, url, body=None):
    request = urllib.request.Request(url, method=method, data=None if body is None else json.dumps(body).encode(),
                                     headers={'Content-Type': 'application/json'})
    with urllib.request.urlopen(request, timeout=3600) as answer:
        return json.load(answer)


def bare_cold_views(host):
    """Copies the job index with the report design and queries the copy's two job views, each
    built on its first query: answers (seconds of the job view, seconds of the job-list view)."""
    root = 'http://%s:5984' % host
    couch_send('POST', root + '/_replicate', {'source': JOB_INDEX, 'target': BARE_COPY, 'create_target': True})
    with open(os.path.join(SOURCE, 'tasks', 'design', 'design_report.json'), encoding='utf-8') as design_file:
        design = json.load(design_file)
    design.pop('_rev', None)
    couch_send('PUT', '%s/%s/_design/report' % (root, BARE_COPY), design)
    times = []
    for view in ('_design/jobs/_view/timestamp?limit=1', '_design/report/_view/joblist?limit=0'):
        started = time.monotonic()
        couch_send('GET', '%s/%s/%s' % (root, BARE_COPY, view))
        times.append(time.monotonic() - started)
    couch_send('DELETE', '%s/%s' % (root, BARE_COPY))
    return times


def start_display():
    """An Xvfb display of its own; answers (process, display name)."""
    for number in range(140, 200):
        if os.path.exists('/tmp/.X11-unix/X%d' % number) or os.path.exists('/tmp/.X%d-lock' % number):
            continue
        process = subprocess.Popen(['Xvfb', ':%d' % number, '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and process.poll() is None:
            if os.path.exists('/tmp/.X11-unix/X%d' % number):
                return process, ':%d' % number
            time.sleep(0.05)
        process.kill()
        process.wait()
    sys.exit('no free X display for Xvfb')


class ProgramRun:
    """One start of MVReport with its DevTools port; follows the page's own timing lines."""

    def __init__(self, build, all_users, home, display):
        runtime = os.path.join(home, 'run')
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.debugging_socket = os.path.join(runtime, 'morvena', 'devtools.sock')
        env = dict(os.environ, ALLUSERSPROFILE=all_users, HOME=home, MORVENA_REMOTE_DEBUGGING='true', DISPLAY=display,
                   XDG_RUNTIME_DIR=runtime)
        for name in ('WAYLAND_DISPLAY', 'XDG_DOCUMENTS_DIR'):
            env.pop(name, None)
        startup_bench.forget_browser_profiles(all_users)
        self.times = {}
        self.messages = []
        self.started = time.monotonic()
        self.process = subprocess.Popen([os.path.join(build, 'app', 'MVReport')], env=env, stderr=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, text=True, start_new_session=True)
        self.reader = threading.Thread(target=self._follow, daemon=True)
        self.reader.start()

    def _follow(self):
        for line in self.process.stderr:
            now = time.monotonic() - self.started
            if line.startswith(MESSAGE_BOX):
                self.messages.append(line[len(MESSAGE_BOX):].strip())
            if startup_bench.FIRST_PAGE.search(line) and 'first' not in self.times:
                self.times['first'] = now
            match = startup_bench.ALL_JOBS.search(line)
            if match and 'all' not in self.times:
                self.times['all'] = now
                self.times['rows'] = int(match.group(1))

    def wait_for(self, key, limit):
        deadline = time.monotonic() + limit
        while key not in self.times and time.monotonic() < deadline and self.process.poll() is None:
            time.sleep(0.02)
        return key in self.times

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def click_row_box(page):
    position = page.evaluate(CHECK_BOX)
    if position:
        page.click(*position)
    return bool(position)


def click_element(page, selector):
    position = page.evaluate(MIDDLE_OF % json.dumps(selector))
    if not position:
        raise RuntimeError('nothing to click at %s' % selector)
    time.sleep(0.1)
    page.click(*position)


def click_around(page):
    """Sorting, paging and leaving the job list for another screen and coming back."""
    for round_number in range(10):
        for selector in SORT_HEADS + PAGER_BUTTONS:
            click_element(page, selector)
            time.sleep(0.3)
        click_element(page, OTHER_SCREENS[round_number % len(OTHER_SCREENS)])
        time.sleep(0.3)
        click_element(page, '[data-screen="jobs"]')
        time.sleep(0.3)


def drive(build, all_users, home, display, limit):
    """One measured run: answers its figures."""
    run = ProgramRun(build, all_users, home, display)
    try:
        page = PageSession(run.debugging_socket, wait_for_page(run.debugging_socket, 'mvreport/home', 60))
        page.command('Emulation.setDeviceMetricsOverride', width=1280, height=800, deviceScaleFactor=1, mobile=False)
        page.evaluate(PROBE)
        if not run.wait_for('first', limit):
            raise RuntimeError('no rows shown within %d s' % limit)
        while 'all' not in run.times and time.monotonic() - run.started < limit:
            click_row_box(page)
            time.sleep(0.15)
        if not run.wait_for('all', limit):
            raise RuntimeError('not all rows listed within %d s' % limit)
        page.evaluate('window.__mvBench.phase = "after"')
        for _ in range(30):
            click_row_box(page)
            time.sleep(0.15)
        click_around(page)
        page.click(*page.evaluate(SEARCH_BOX))
        for text in SEARCHES:
            for character in text:
                page.type_key(character)
                time.sleep(0.1)
            for _ in text:
                page.type_key(None)
                time.sleep(0.1)
        time.sleep(0.5)
        probe = page.evaluate(PROBE_SUMMARY)
        page.close()
    finally:
        run.stop()
    run.times['messages'] = run.messages
    return run.times, probe


def percentile(values, share):
    ordered = sorted(values)
    if not ordered:
        return float('nan')
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', required=True)
    parser.add_argument('--host', default='127.0.0.2')
    parser.add_argument('--jobs', type=int, default=50000)
    parser.add_argument('--detailed', type=int, default=50)
    parser.add_argument('--runs', type=int, default=3)
    parser.add_argument('--reuse', action='store_true', help='take the workstation that answers on --host as it is')
    parser.add_argument('--limit', type=int, default=300, help='seconds a run may take to list every row')
    parser.add_argument('--ui', help='the page folder to install instead of ui/report (to compare pages)')
    parser.add_argument('--cold', action='store_true',
                        help='fill without building the views; the first start builds them (needs a --limit of minutes)')
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)
    if not arguments.host.startswith('127.'):
        sys.exit('the workstation must be on loopback')

    with tempfile.TemporaryDirectory(prefix='mv-bench-joblist-') as folder:
        workstation = None
        screen, display = start_display()
        if not (arguments.reuse and port_answers(arguments.host, 5984)):
            if port_answers(arguments.host, 5984):
                sys.exit('%s:5984 is in use (--reuse takes it as it is)' % arguments.host)
            couch_folder = os.path.join(folder, 'couch')
            os.makedirs(couch_folder)
            workstation = startup_bench.start_workstation(couch_folder, arguments.host)[0]
        try:
            if workstation:
                seconds = startup_bench.fill(build, arguments.host, arguments.jobs, arguments.detailed,
                                             warm=not arguments.cold)
                print('fill: %.1f s' % seconds, flush=True)
            bare_views = bare_cold_views(arguments.host) if arguments.cold else None
            all_users, home = startup_bench.install(folder, arguments.host, '')
            if arguments.ui:
                pages = os.path.join(all_users, 'Kaldo', 'ui', 'report')
                startup_bench.shutil.rmtree(pages)
                startup_bench.shutil.copytree(arguments.ui, pages)
            # The first start installs the report design document and builds its view.
            warm_times, _ = drive(build, all_users, home, display, arguments.limit)
            print('warm-up run: all %s rows listed %.1f s after start, %d message boxes%s' %
                  (warm_times.get('rows'), warm_times['all'], len(warm_times['messages']),
                   ''.join('\n  box: ' + text for text in warm_times['messages'])), flush=True)
            if bare_views:
                print('bare view queries building the same views on a copy: job view %.1f s + job-list view %.1f s '
                      '= %.1f s; first start -> all rows listed = %.2f x that' %
                      (bare_views[0], bare_views[1], sum(bare_views), warm_times['all'] / sum(bare_views)), flush=True)
            bare = [bare_paging(arguments.host) for _ in range(3)]
            results = []
            for _ in range(arguments.runs):
                results.append(drive(build, all_users, home, display, arguments.limit))
                print('run: first rows %.2f s, all rows %.2f s' % (results[-1][0]['first'], results[-1][0]['all']),
                      flush=True)
        finally:
            screen.terminate()
            screen.wait()
            if workstation:
                os.killpg(workstation.pid, signal.SIGTERM)
                workstation.wait()

    bare_seconds = [seconds for seconds, _ in bare]
    bare_median = statistics.median(bare_seconds)
    print('\nworkstation %s: %d rows; %d measured runs' % (arguments.host, bare[0][1], len(results)))
    print('bare paging requests: %s s (median %.2f s)' % (', '.join('%.2f' % s for s in bare_seconds), bare_median))
    for label, key in (('program start -> first rows on screen', 'first'), ('program start -> all rows listed', 'all')):
        print('%-40s %s s' % (label + ':', ', '.join('%.2f' % times[key] for times, _ in results)))
    spans = [times['all'] - times['first'] for times, _ in results]
    print('%-40s %s s = %s x the bare requests' % ('first rows -> all rows:', ', '.join('%.2f' % s for s in spans),
                                                   ', '.join('%.2f' % (s / bare_median) for s in spans)))
    for kind, phase, label in (('click', 'loading', 'click -> next frame while loading'),
                               ('click', 'after', 'click -> next frame after loading'),
                               ('sort', 'after', 'number or date column head -> next frame'),
                               ('sort-text', 'after', 'text column head (sorting) -> next frame'),
                               ('page', 'after', 'pager -> next frame'),
                               ('from-jobs', 'after', 'switch to another screen -> next frame'),
                               ('to-jobs', 'after', 'switch back to the job list -> next frame'),
                               ('key', 'after', 'search key stroke -> next frame')):
        values = [entry['ms'] for _, probe in results for entry in probe['latencies']
                  if entry['kind'] == kind and entry['phase'] == phase]
        print('%-40s p50 %.0f ms, p95 %.0f ms, max %.0f ms (%d)' % (label + ':', percentile(values, 0.5),
                                                                    percentile(values, 0.95), max(values or [0]),
                                                                    len(values)))
    _, probe = results[-1]
    print('bridge messages to the page (last run, from attach): %d, %.2f MB' % (probe['messages'], probe['bytes'] / 1e6))
    for name, entry in sorted(probe['byName'].items(), key=lambda item: -item[1]['bytes'])[:8]:
        print('  %-24s %5d messages %8.2f MB' % (name, entry['count'], entry['bytes'] / 1e6))


if __name__ == '__main__':
    main()
