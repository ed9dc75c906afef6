#!/usr/bin/env bash
# Installs what is missing, builds, and starts the main program QZ_Varnet.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${QZ_BUILD_DIR:-build}"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "No display found: starting under Xvfb (set QT_QPA_PLATFORM=offscreen to run without one)." >&2
  exec xvfb-run -a "$BUILD_DIR/bin/QZ_Varnet" "$@"
fi
exec "$BUILD_DIR/bin/QZ_Varnet" "$@"
