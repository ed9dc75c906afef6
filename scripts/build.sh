#!/usr/bin/env bash
# Configures and builds into build/ (or $QZ_BUILD_DIR). Extra arguments go to ninja (targets).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${QZ_BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$BUILD_DIR" -- "$@"
