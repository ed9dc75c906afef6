#!/usr/bin/env bash
# Builds the whole suite with AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer in its
# own build folder (build-san, or $QZ_SAN_BUILD_DIR) and runs every test; a sanitizer report fails
# the test that caused it. Extra arguments go to ctest (for example -R Import or -L unit).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD_DIR="${QZ_SAN_BUILD_DIR:-build-san}"
JOBS="${JOBS:-3}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=None -DQZ_SANITIZE=ON -DQZ_BUILD_BENCH=OFF
fi
cmake --build "$BUILD_DIR" -- -j"$JOBS"

here="$(pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Leaks inside system libraries the programs load (fonts, D-Bus, GL) are not ours to mend.
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
export QT_QPA_PLATFORM=offscreen
# The suite runs under the sites' locale, as test.sh runs it (the windows' fonts follow it).
unset LANGUAGE
for v in $(env | sed -n 's/^\(LC_[A-Z_]*\)=.*/\1/p'); do unset "$v"; done
export LANG=ja_JP.UTF-8
cd "$BUILD_DIR"
ctest --output-on-failure -j"$JOBS" --timeout 600 "$@"
