#!/usr/bin/env bash
# install.sh builds only what the program needs before starting it: stand-ins for cmake, npm and
# apt-get record what would be built; run.sh then finds no program in an empty build folder
# and stops, so nothing is started.
set -uo pipefail
repo=$1
work=$(mktemp -d -t mv-install-test.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/build"
for tool in cmake npm apt-get; do
  printf '#!/bin/sh\necho "%s $*" >> "%s/calls"\n' "$tool" "$work" > "$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done

failures=0
check_builds() {
  local mode=$1 expected=$2
  rm -f "$work/calls"
  PATH="$work/bin:$PATH" MV_BUILD_DIR="$work/build" bash "$repo/scripts/install.sh" $mode > "$work/output" 2>&1
  local builds
  builds=$(grep '^cmake --build' "$work/calls" 2>/dev/null | sed 's/ -j [0-9]*//')
  if [ "$builds" != "cmake --build build --target $expected" ]; then
    echo "install.sh $mode built: ${builds:-nothing}; expected the targets $expected"
    cat "$work/output"
    failures=$((failures + 1))
  fi
}

check_builds --run "MVReport mv-fixture"
if ! grep -q "MVReport is missing" "$work/output"; then
  echo "install.sh --run did not go on to run.sh"
  failures=$((failures + 1))
fi
check_builds "" "MVReport mv-fixture MVCouch VerdalDLL"
rm -f "$work/calls"
PATH="$work/bin:$PATH" bash "$repo/scripts/install.sh" --deps-only > "$work/output" 2>&1
if grep -q '^cmake' "$work/calls" 2>/dev/null; then
  echo "install.sh --deps-only ran cmake"
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "set-up scripts: pass"
exit "$failures"
