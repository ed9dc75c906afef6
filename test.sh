#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test (labels unit, io and gui).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
bash scripts/build.sh
BUILD_DIR="${QZ_BUILD_DIR:-build}"
export QT_QPA_PLATFORM=offscreen
cd "$BUILD_DIR"
# The sites run under the Japanese locale, so the whole suite does too; nothing may override LANG.
unset LANGUAGE
for v in $(env | sed -n 's/^\(LC_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
LANG=ja_JP.UTF-8 ctest --output-on-failure -j "$(nproc)" "$@"
# The unit tests once more under the C locale: the stored texts must not depend on either.
LANG=C ctest --output-on-failure -j "$(nproc)" -L unit "$@"
