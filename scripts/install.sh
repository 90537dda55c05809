#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12.
# Idempotent and non-interactive: run it again at any time.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

apt_packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev clang-format ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  nlohmann-json3-dev libasio-dev
  libcurl4-openssl-dev libssl-dev openssl
  libqpdf-dev qpdf
  libjansson-dev liblcms2-dev libpng-dev
  chromium chromium-headless-shell poppler-utils
  # Fonts of the pages and reports: Latin, Greek and Cyrillic (DejaVu, Noto), most other
  # scripts (Noto), Chinese, Japanese and Korean (Noto CJK).
  fonts-dejavu-core fonts-noto-core fonts-noto-cjk
  python3 python3-aiosmtpd xvfb x11-utils libx11-dev zenity xdotool
  curl ca-certificates procps iproute2 xdg-utils dbus
)
missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# node and npm: keep whatever the machine has, otherwise take Debian's.
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# npm packages of the test peers.
for dir in tests/peers/*/; do
  [ -f "$dir/package.json" ] || continue
  if [ ! -d "$dir/node_modules" ] || [ "$dir/package.json" -nt "$dir/node_modules" ]; then
    (cd "$dir" && npm install --no-audit --no-fund --loglevel=error && touch node_modules)
  fi
done

# Build what is delivered, unless only the dependencies were asked for; with --run, only what
# run.sh starts, so that the program comes up at once. Tests and benchmarks are built by
# scripts/test.sh.
program_targets=(MVReport mv-fixture)
library_targets=(MVCouch VerdalDLL)
case "${1:-}" in
  --deps-only) exit 0 ;;
  --run) targets=("${program_targets[@]}") ;;
  *) targets=("${program_targets[@]}" "${library_targets[@]}") ;;
esac
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON
cmake --build build -j "$(nproc)" --target "${targets[@]}"
if [ "${1:-}" = "--run" ]; then
  exec bash scripts/run.sh
fi
