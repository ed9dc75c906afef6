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
)
# Packages a script needs beyond the build (scripts/fuzz.sh asks for clang).
PACKAGES+=("$@")

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
