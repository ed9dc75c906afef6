#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running the system need.
# Quick when everything is already present: apt is only called for what is missing.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-translations-l10n
  libsqlite3-dev sqlite3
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

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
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
