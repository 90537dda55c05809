#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: once in the normal build,
# once under AddressSanitizer and UndefinedBehaviorSanitizer. The test binaries start
# their own peers (CouchDB-compatible server, scripted HTTP server, SMTP server,
# headless Chromium) on loopback with ports chosen at run time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)

bash scripts/install.sh --deps-only

echo "== code format"
bash scripts/check-format.sh

build_and_test() {
  local dir=$1; shift
  cmake -S "$root" -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
  (cd "$dir" && ctest --output-on-failure -j "$jobs" --timeout 900)
}

# Unity builds: one compiler run takes a batch of a target's files, so the heavy headers (JSON,
# asio, GoogleTest) are read and their templates compiled once a batch rather than once a file.
echo "== tests"
build_and_test "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp
build_and_test "$root/build-asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_UNITY_BUILD=ON -DMV_SANITIZE=ON -DMV_BENCH=OFF

if [ -x scripts/fuzz.sh ]; then
  echo "== fuzzing (bounded)"
  bash scripts/fuzz.sh
fi
