#!/usr/bin/env bash
# Puts the report program's shipped files into place and runs MVReport from build/.
# When no CouchDB server answers on 127.0.0.1:5984, a demo press workstation is started
# there first (pouchdb-server in memory, filled by mv-fixture, measuring every few seconds)
# and stopped again when the program ends.
#
# Folders: ALLUSERSPROFILE (default /var/lib) holds Kaldo/ui/report/ and Kaldo/report/;
# the documents folder holds Kaldo/lang/: XDG_DOCUMENTS_DIR, else the one that the desktop names
# in user-dirs.dirs, else ~/Documents. When the account can use no Kaldo folder in /var/lib
# (none was prepared for it by install.sh), the all-users folder is its own
# ${XDG_DATA_HOME:-~/.local/share} instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${MV_BUILD_DIR:-$root/build}
# The home folder as the program takes it: HOME, else the account's entry in the password database.
home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}

# The documents folder that user-dirs.dirs names ("$HOME/…" or an absolute path), as the program
# reads it; nothing when it names none or the home folder itself.
desktop_documents() {
  local dirs=${XDG_CONFIG_HOME:-}
  [[ $dirs == /* ]] || dirs=$home/.config
  dirs=$dirs/user-dirs.dirs
  [ -r "$dirs" ] || return 0
  local line named='' value
  while IFS= read -r line || [ -n "$line" ]; do
    [[ $line =~ ^[[:space:]]*XDG_DOCUMENTS_DIR=\"((\\.|[^\"\\])*)\"[[:space:]]*$ ]] || continue
    value=$(sed 's/\\\(.\)/\1/g' <<< "${BASH_REMATCH[1]}")
    case $value in
      '$HOME' | '$HOME/'*) named=$home${value#'$HOME'} ;;
      /*) named=$value ;;
    esac
  done < <(head -c 65536 "$dirs")
  if [ -n "$named" ] && [ "$(realpath -ms "$named")" != "$(realpath -ms "$home")" ]; then echo "$named"; fi
}

documents=${XDG_DOCUMENTS_DIR:-}
lang=$documents/Kaldo/lang
if [ -z "$documents" ]; then
  documents=$(desktop_documents)
  documents=${documents:-$home/Documents}
  lang=$documents/Kaldo/lang
  # Language files kept in ~/Documents are the program's while the named folder holds none.
  if [ ! -d "$lang" ] && [ -d "$home/Documents/Kaldo/lang" ]; then lang=$home/Documents/Kaldo/lang; fi
fi

# Whether the account may write `folder`, or make it in the nearest folder that exists.
can_write() {
  local folder=$1
  while [ ! -e "$folder" ]; do folder=$(dirname "$folder"); done
  [ -d "$folder" ] && [ -w "$folder" ] && [ -x "$folder" ]
}

if [ -n "${ALLUSERSPROFILE:-}" ]; then
  allusers=$ALLUSERSPROFILE
elif can_write /var/lib/Kaldo/ui/report && can_write /var/lib/Kaldo/report/config/morvena-central; then
  allusers=/var/lib
else
  allusers=${XDG_DATA_HOME:-$home/.local/share}
  echo "run.sh: /var/lib/Kaldo is not prepared for $(id -un) (sudo ./scripts/install.sh does it); using $allusers"
fi
export ALLUSERSPROFILE=$allusers
program=$build/app/MVReport
fixture=$build/tools/fixture/mv-fixture

for needed in "$program" "$fixture"; do
  if [ ! -x "$needed" ]; then
    echo "run.sh: $needed is missing; build first (sudo ./scripts/install.sh)" >&2
    exit 1
  fi
done

install_shipped_files() {
  local ui=$allusers/Kaldo/ui/report
  local config=$allusers/Kaldo/report/config/morvena-central
  # The language files are the account's alone; what goes into the all-users folder is too,
  # unless that is a group's share (setgid), whose members may then replace it.
  (
    umask 077
    mkdir -p "$lang"
    if compgen -G "ui/lang/*.json" > /dev/null; then cp ui/lang/*.json "$lang/"; fi
  )
  (
    if [ -g "$allusers/Kaldo" ]; then umask 007; else umask 077; fi
    mkdir -p "$ui" "$config"
    if [ -d ui/report ]; then cp -R --no-preserve=mode ui/report/. "$ui/"; fi
    cp --no-preserve=mode app/data/default-config-report.json "$config/default-config-report.json"
  )
  echo "run.sh: pages in $ui, configuration in $allusers/Kaldo/report, languages in $lang"
}

couch_answers() {
  curl -s -o /dev/null --max-time 2 http://127.0.0.1:5984/
}

demo_pids=()
stop_demo() {
  local pid
  for pid in "${demo_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${demo_pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ -n "${demo_dir:-}" ]; then rm -rf "$demo_dir"; fi
}

start_demo_workstation() {
  demo_dir=$(mktemp -d -t mv-demo-press.XXXXXX)
  trap stop_demo EXIT
  echo "run.sh: nothing answers on 127.0.0.1:5984; starting a demo press workstation"
  node --unhandled-rejections=warn tests/peers/couchdb/launch.js --host 127.0.0.1 --port 5984 --dir "$demo_dir" \
    > "$demo_dir/server.log" 2>&1 &
  demo_pids+=($!)
  for _ in $(seq 1 100); do
    if couch_answers; then break; fi
    sleep 0.1
  done
  if ! couch_answers; then
    echo "run.sh: the demo server did not start; see $demo_dir/server.log" >&2
    exit 1
  fi
  "$fixture" --url http://127.0.0.1:5984 --jobs 25 --warm
  # The newest job goes on being measured, so the open job updates live.
  "$fixture" --url http://127.0.0.1:5984 --no-fill --measure --interval-ms 10000 > "$demo_dir/press.log" 2>&1 &
  demo_pids+=($!)
}

install_shipped_files
if ! couch_answers; then start_demo_workstation; fi
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display: MVReport runs headless (MORVENA_REMOTE_DEBUGGING=1 opens its DevTools endpoint, see README.md)"
fi
"$program"
