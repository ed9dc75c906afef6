#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the system need.
# Quick when everything is already present: apt is only called for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n
  libsqlite3-dev sqlite3 libssl-dev
  libpugixml-dev libzint-dev libzip-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcurl4-openssl-dev
  unixodbc-dev libsqliteodbc
  zbar-tools libzbar-dev
  fonts-ipafont-gothic fonts-ipafont-mincho
  xvfb xauth
  python3 python3-hl7 python3-lxml
  poppler-utils python3-openpyxl libreoffice-calc-nogui cups-client
  alsa-utils
  locales
)
# Packages a script needs beyond the build (scripts/fuzz.sh asks for clang).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Another apt-get may hold apt's locks (a boot-time update, a second set-up): wait for them up to
# this many seconds in all, then say so and stop.
LOCK_WAIT="${QZ_APT_LOCK_WAIT:-600}"
lock_deadline=$(( $(date +%s) + LOCK_WAIT ))

apt_run() {
  local out rc left
  while true; do
    left=$(( lock_deadline - $(date +%s) ))
    [ "$left" -lt 1 ] && left=1
    rc=0
    out=$($SUDO apt-get -o DPkg::Lock::Timeout="$left" "$@" 2>&1) || rc=$?
    [ -n "$out" ] && printf '%s\n' "$out"
    [ "$rc" -eq 0 ] && return 0
    # apt-get update gives up on the package lists' lock at once: wait here for that one.
    if ! grep -q "Could not get lock" <<<"$out"; then return "$rc"; fi
    if [ "$(date +%s)" -ge "$lock_deadline" ]; then
      echo "install-deps.sh: apt's lock was still held by another process after ${LOCK_WAIT} s" \
           "(QZ_APT_LOCK_WAIT); run this script again once that apt-get has finished." >&2
      return "$rc"
    fi
    echo "Waiting for another apt-get to release its lock..."
    left=$(( lock_deadline - $(date +%s) ))
    sleep $(( left < 5 ? left : 5 ))
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_run update -qq
  apt_run install -y -qq --no-install-recommends "${missing[@]}"
fi

# The sites run under LANG=ja_JP.UTF-8, and so does the test suite: generate that locale once.
if ! locale -a 2>/dev/null | grep -qix 'ja_JP\.utf-\?8'; then
  echo "Generating the ja_JP.UTF-8 locale"
  if grep -qE '^[# ]*ja_JP\.UTF-8 UTF-8' /etc/locale.gen; then
    $SUDO sed -i -E 's/^[# ]*(ja_JP\.UTF-8 UTF-8)/\1/' /etc/locale.gen
  else
    echo 'ja_JP.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
