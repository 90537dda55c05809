#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12.
# Idempotent and non-interactive: run it again at any time.
#
# Run through sudo, it installs packages as root and builds and starts the program as the
# account that called sudo, for which it prepares the all-users folder ($ALLUSERSPROFILE,
# default /var/lib) Kaldo/: its ui/ and report/ folders become that account's. With
# --share-group GROUP they become a share of that group instead (owned by root, setgid, mode
# 2770), the calling account is made a member, and every member of the group works with the
# same configuration.
set -euo pipefail
cd "$(dirname "$0")/.."

export DEBIAN_FRONTEND=noninteractive
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"

mode=""
share_group=""
while [ $# -gt 0 ]; do
  case "$1" in
    --deps-only | --run) mode=$1 ;;
    --share-group)
      [ $# -ge 2 ] || { echo "install.sh: --share-group needs a group name" >&2; exit 2; }
      share_group=$2
      shift
      ;;
    *) echo "install.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

# The account the program is for: the one that called sudo, else the one running this script.
caller=$(id -un)
as_caller=()
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
  caller=$SUDO_USER
  # sudo leaves HOME at root's: the program keeps the account's own files in the account's home.
  caller_home=$(getent passwd "$caller" | cut -d: -f6)
  as_caller=(runuser -u "$caller" -- env HOME="$caller_home" USER="$caller" LOGNAME="$caller")
fi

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
    (cd "$dir" && "${as_caller[@]}" npm install --no-audit --no-fund --loglevel=error && "${as_caller[@]}" touch node_modules)
  fi
done

# The all-users folders of the program, for the calling account or for the members of a group.
prepare_all_users_folder() {
  local kaldo=${ALLUSERSPROFILE:-/var/lib}/Kaldo
  # A share made before stays one: each member may run this script.
  if [ -z "$share_group" ] && [ -d "$kaldo" ] && [ -g "$kaldo" ]; then share_group=$(stat -c %G "$kaldo"); fi
  install -d -o root -g root -m 0755 "$kaldo"
  if [ -n "$share_group" ]; then
    getent group "$share_group" > /dev/null || groupadd "$share_group"
    usermod -a -G "$share_group" "$caller"
    chown root:"$share_group" "$kaldo"
    chmod 2770 "$kaldo"
  fi
  local folder
  for folder in "$kaldo/ui" "$kaldo/report"; do
    mkdir -p "$folder"
    if [ -n "$share_group" ]; then
      chown -R "$caller":"$share_group" "$folder"
      chown root "$folder"
      chmod -R g+rwX,o-rwx "$folder"
      find "$folder" -type d -exec chmod g+s {} +
    else
      chown -R "$caller": "$folder"
      chmod 0700 "$folder"
    fi
  done
  echo "install.sh: $kaldo prepared for ${share_group:+the group $share_group, with }the account $caller"
}

# Build what is delivered, unless only the dependencies were asked for; with --run, only what
# run.sh starts, so that the program comes up at once. Tests and benchmarks are built by
# scripts/test.sh.
program_targets=(MVReport mv-fixture)
library_targets=(MVCouch VerdalDLL)
case "$mode" in
  --deps-only) exit 0 ;;
  --run) targets=("${program_targets[@]}") ;;
  *) targets=("${program_targets[@]}" "${library_targets[@]}") ;;
esac
if [ "$(id -u)" -eq 0 ] && { [ ${#as_caller[@]} -gt 0 ] || [ -n "$share_group" ]; }; then
  prepare_all_users_folder
  # A build folder that an earlier run as root left behind becomes the caller's.
  if [ -d build ]; then chown -R "$caller": build; fi
fi
"${as_caller[@]}" cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_UNITY_BUILD=ON
"${as_caller[@]}" cmake --build build -j "$(nproc)" --target "${targets[@]}"
if [ "$mode" = "--run" ]; then
  exec "${as_caller[@]}" bash scripts/run.sh
fi
