#!/usr/bin/env python3
"""Times the report program against a fixture workstation of many jobs:
program start -> first page of jobs on screen, -> whole list listed, and LoadJob -> the job
shown (the page reopens the job last opened, whose LoadJob it times itself).

usage: startup_bench.py --build BUILD_DIR [--jobs 10000] [--runs 3] [--detailed 50]

Loopback only: the workstation is a pouchdb-server on a random 127.x.y.z:5984.
"""
import argparse
import glob
import json
import os
import random
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
FIRST_PAGE = re.compile(r'mv-ui: first jobs shown (\d+) ms after page start')
ALL_JOBS = re.compile(r'mv-ui: all (\d+) jobs listed')
JOB_SHOWN = re.compile(r'mv-ui: job (\S+) shown (\d+) ms after LoadJob')


def start_workstation(folder, fixed_host=None):
    """pouchdb-server on `fixed_host` or a random loopback address; answers (process, address)."""
    launcher = os.path.join(SOURCE, 'tests', 'peers', 'couchdb', 'launch.js')
    for _ in range(1 if fixed_host else 20):
        host = fixed_host or '127.%d.%d.%d' % (random.randint(1, 254), random.randint(1, 254), random.randint(2, 254))
        process = subprocess.Popen(
            ['node', '--unhandled-rejections=warn', launcher, '--host', host, '--port', '5984', '--dir', folder],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
        for line in process.stdout:
            if 'listening on' in line:
                return process, host
        process.wait()
    sys.exit('no free loopback address for the workstation')


def fill(build, host, jobs, detailed, warm=True):
    """Fills the workstation; with `warm` its job view is built once afterwards."""
    started = time.monotonic()
    subprocess.run([os.path.join(build, 'tools', 'fixture', 'mv-fixture'), '--url', 'http://%s:5984' % host,
                    '--jobs', str(jobs), '--detailed', str(detailed)] + (['--warm'] if warm else []), check=True)
    return time.monotonic() - started


def install(folder, host, last_job):
    """The report program's folders: pages, language files, a configuration with the host."""
    all_users = os.path.join(folder, 'allusers')
    home = os.path.join(folder, 'home')
    shutil.copytree(os.path.join(SOURCE, 'ui', 'report'), os.path.join(all_users, 'Kaldo', 'ui', 'report'))
    shutil.copytree(os.path.join(SOURCE, 'ui', 'lang'), os.path.join(home, 'Documents', 'Kaldo', 'lang'))
    store = os.path.join(all_users, 'Kaldo', 'report', 'config', 'morvena-central')
    os.makedirs(store)
    config = {'_id': 'config-report', 'remote_hosts': [{'name': 'Bench press', 'ip': host}], 'language': 'en',
              'pdf_config': [], 'joblist_sorting_field': 't', 'joblist_sorting_direction': -1,
              'currentjob_name': last_job, 'currentjob_host': host, 'piechart_past_days': 7}
    with open(os.path.join(store, 'default-config-report.json'), 'w') as file:
        json.dump(config, file)
    return all_users, home


def forget_browser_profiles(all_users):
    """A fresh browser profile each run (one an account), so no run profits from the cache of another."""
    for profile in glob.glob(os.path.join(all_users, 'Kaldo', 'ui', 'MVReport-*')):
        shutil.rmtree(profile, ignore_errors=True)


def run_program(build, all_users, home, limit=900):
    """One start of MVReport; answers the times in seconds (None when not seen)."""
    env = dict(os.environ, ALLUSERSPROFILE=all_users, HOME=home)
    for name in ('DISPLAY', 'WAYLAND_DISPLAY', 'XDG_DOCUMENTS_DIR'):
        env.pop(name, None)
    forget_browser_profiles(all_users)
    started = time.monotonic()
    program = subprocess.Popen([os.path.join(build, 'app', 'MVReport')], env=env, stderr=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, text=True, start_new_session=True)
    times = {'first_page': None, 'first_page_in_page_ms': None, 'all_jobs': None, 'jobs': None, 'load_job_ms': None}
    try:
        for line in program.stderr:
            now = time.monotonic() - started
            match = FIRST_PAGE.search(line)
            if match and times['first_page'] is None:
                times['first_page'], times['first_page_in_page_ms'] = now, int(match.group(1))
            match = ALL_JOBS.search(line)
            if match and times['all_jobs'] is None:
                times['all_jobs'], times['jobs'] = now, int(match.group(1))
            match = JOB_SHOWN.search(line)
            if match and times['load_job_ms'] is None:
                times['load_job_ms'] = int(match.group(2))
            if all(value is not None for value in times.values()) or now > limit:
                break
    finally:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(timeout=20)
        except subprocess.TimeoutExpired:
            os.killpg(program.pid, signal.SIGKILL)
            program.wait()
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('--build', required=True)
    parser.add_argument('--jobs', type=int, default=10000)
    parser.add_argument('--detailed', type=int, default=50)
    parser.add_argument('--runs', type=int, default=3)
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build)

    with tempfile.TemporaryDirectory(prefix='mv-bench-e2e-') as folder:
        couch_folder = os.path.join(folder, 'couch')
        os.makedirs(couch_folder)
        workstation, host = start_workstation(couch_folder)
        try:
            fill_seconds = fill(build, host, arguments.jobs, arguments.detailed)
            last_job = 'job-%06d' % arguments.jobs
            all_users, home = install(folder, host, last_job)
            runs = [run_program(build, all_users, home) for _ in range(arguments.runs)]
        finally:
            os.killpg(workstation.pid, signal.SIGTERM)
            workstation.wait()

    def summary(key, scale=1.0, unit='s'):
        values = [run[key] * scale for run in runs if run[key] is not None]
        if not values:
            return 'not seen'
        return '%.2f %s median (%s)' % (statistics.median(values), unit, ', '.join('%.2f' % v for v in values))

    print('workstation: %d jobs (fill %.1f s), %d runs' % (arguments.jobs, fill_seconds, len(runs)))
    print('program start -> first page of jobs on screen: %s' % summary('first_page'))
    print('  of which after the page started:           %s' % summary('first_page_in_page_ms', 1.0, 'ms'))
    print('program start -> all %s jobs listed:          %s' % (runs[0]['jobs'], summary('all_jobs')))
    print('LoadJob -> LoadCurrentJob shown:               %s' % summary('load_job_ms', 1.0, 'ms'))


if __name__ == '__main__':
    main()
