#!/usr/bin/env bash
# install.sh builds only what the program needs before starting it: stand-ins for cmake, npm and
# apt-get record what would be built; run.sh then finds no program in an empty build folder
# and stops, so nothing is started. Run through sudo, install.sh builds and starts as the
# account that called sudo and prepares the all-users folder for it, or for a group.
set -uo pipefail
repo=$1
work=$(mktemp -d -t mv-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build"
for tool in cmake npm apt-get groupadd usermod; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$work" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
# runuser -u ACCOUNT -- COMMAND...: recorded, then COMMAND runs as it is.
printf '#!/bin/sh\necho "runuser $*" >> "%s/calls"\nshift 3\nexec "$@"\n' "$work" > "$work/bin/runuser"
chmod +x "$work/bin/runuser"
# Not run through sudo unless a check says so.
unset SUDO_USER

failures=0
fail() {
  echo "$1"
  cat "$work/output"
  failures=$((failures + 1))
}

check_builds() {
  local mode=$1 expected=$2
  rm -f "$work/calls"
  PATH="$work/bin:$PATH" MV_BUILD_DIR="$work/build" bash "$repo/scripts/install.sh" $mode > "$work/output" 2>&1
  local builds
  builds=$(grep '^cmake --build' "$work/calls" 2>/dev/null | sed 's/ -j [0-9]*//')
  if [ "$builds" != "cmake --build build --target $expected" ]; then
    fail "install.sh $mode built: ${builds:-nothing}; expected the targets $expected"
  fi
}

check_builds --run "MVReport mv-fixture"
if ! grep -q "MVReport is missing" "$work/output"; then
  fail "install.sh --run did not go on to run.sh"
fi
check_builds "" "MVReport mv-fixture MVCouch VerdalDLL"
rm -f "$work/calls"
PATH="$work/bin:$PATH" bash "$repo/scripts/install.sh" --deps-only > "$work/output" 2>&1
if grep -q '^cmake' "$work/calls" 2>/dev/null; then
  fail "install.sh --deps-only ran cmake"
fi

# owner:group and mode of a path, as stat gives them.
owned() { stat -c '%U:%G %a' "$1"; }

# "sudo ./scripts/install.sh [--share-group GROUP] --run" by the account nobody, on a copy of
# the scripts so that no folder of the real checkout changes hands.
check_sudo_install() {
  local share=("$@") copy=$work/checkout allusers=$work/allusers
  rm -rf "$copy" "$allusers" "$work/calls"
  mkdir -p "$copy/scripts" "$copy/build"
  cp "$repo/scripts/install.sh" "$repo/scripts/run.sh" "$copy/scripts/"
  SUDO_USER=nobody ALLUSERSPROFILE=$allusers PATH="$work/bin:$PATH" MV_BUILD_DIR="$work/build" \
    bash "$copy/scripts/install.sh" "${share[@]}" --run > "$work/output" 2>&1
  local expected
  local home
  home=$(getent passwd nobody | cut -d: -f6)
  for expected in "cmake --build" "bash scripts/run.sh"; do
    grep -q "^runuser -u nobody -- env HOME=$home .*$expected" "$work/calls" 2>/dev/null ||
      fail "install.sh ${share[*]} did not run \"$expected\" as nobody in its home"
  done
  [ "$(stat -c %U "$copy/build")" = nobody ] || fail "install.sh ${share[*]} left the build folder to $(stat -c %U "$copy/build")"
}

if [ "$(id -u)" -eq 0 ]; then
  nobody_group=$(id -gn nobody)
  check_sudo_install
  for folder in ui report; do
    got=$(owned "$work/allusers/Kaldo/$folder")
    [ "$got" = "nobody:$nobody_group 700" ] || fail "Kaldo/$folder after sudo install.sh: $got"
  done
  got=$(owned "$work/allusers/Kaldo")
  [ "$got" = "root:root 755" ] || fail "Kaldo after sudo install.sh: $got"

  check_sudo_install --share-group nogroup
  grep -q "^usermod -a -G nogroup nobody" "$work/calls" || fail "install.sh --share-group did not add the caller to the group"
  for folder in "" /ui /report; do
    got=$(owned "$work/allusers/Kaldo$folder")
    [ "$got" = "root:nogroup 2770" ] || fail "Kaldo$folder after install.sh --share-group: $got"
  done

  # An ordinary account for which no Kaldo folder was prepared works in a folder of its own.
  mkdir -p "$work/home"
  chown nobody "$work/home"
  chmod 755 "$work"
  output=$(runuser -u nobody -- env -u ALLUSERSPROFILE -u XDG_DATA_HOME HOME="$work/home" \
    MV_BUILD_DIR="$work/build" bash "$repo/scripts/run.sh" 2>&1)
  case "$output" in
    *"using $work/home/.local/share"*) ;;
    *) echo "run.sh as an ordinary account: $output"; failures=$((failures + 1)) ;;
  esac
fi

# Two operators in a group share run run.sh one after the other: both start the program and the
# files they put in place stay the group's.
if [ "$(id -u)" -eq 0 ]; then
  prefix=mvs$$
  trap 'userdel ${prefix}a 2>/dev/null; userdel ${prefix}b 2>/dev/null; groupdel ${prefix}g 2>/dev/null; rm -rf "$work"' EXIT
  groupadd ${prefix}g
  for operator in a b; do
    useradd -M -U -s /usr/sbin/nologin -G ${prefix}g ${prefix}$operator
    mkdir -p "$work/home-$operator"
    chown ${prefix}$operator "$work/home-$operator"
  done
  shared=$work/shared
  mkdir -p "$shared/Kaldo/ui" "$shared/Kaldo/report"
  chown -R root:${prefix}g "$shared/Kaldo"
  chmod -R 2770 "$shared/Kaldo"
  # A program and a fixture that say who ran them; a CouchDB server that answers.
  mkdir -p "$work/fake/app" "$work/fake/tools/fixture"
  for stand_in in app/MVReport tools/fixture/mv-fixture; do
    printf '#!/bin/sh\necho "$(id -un)" >> "%s/ran"\n' "$work" > "$work/fake/$stand_in"
  done
  printf '#!/bin/sh\nexit 0\n' > "$work/bin/curl"
  chmod -R 755 "$work/fake" "$work/bin"
  touch "$work/ran"
  chmod 666 "$work/ran"
  for operator in a b; do
    if ! runuser -u ${prefix}$operator -- env -u XDG_DATA_HOME HOME="$work/home-$operator" ALLUSERSPROFILE="$shared" \
      MV_BUILD_DIR="$work/fake" PATH="$work/bin:$PATH" bash "$repo/scripts/run.sh" > "$work/output" 2>&1; then
      fail "run.sh as the operator $operator of a group share failed"
    fi
  done
  [ "$(cat "$work/ran")" = "$(printf '%s\n' ${prefix}a ${prefix}b)" ] || fail "run.sh started: $(cat "$work/ran")"
  got=$(owned "$shared/Kaldo/report/config/morvena-central/default-config-report.json")
  [ "$got" = "${prefix}a:${prefix}g 660" ] || fail "the default configuration after run.sh in a group share: $got"
fi

[ "$failures" -eq 0 ] && echo "set-up scripts: pass"
exit "$failures"
