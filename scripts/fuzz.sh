#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in a build folder of their own (build-fuzz, or $QZ_FUZZ_BUILD_DIR) and runs each for the given
# number of seconds (default 60). The seeds come from the fixtures; what a run learns stays in
# build-fuzz/corpus/<target>. A crash, hang, leak or sanitizer report fails the run and leaves its
# input in build-fuzz/findings.
#   scripts/fuzz.sh [seconds]
set -euo pipefail
SECONDS_EACH="${1:-60}"
cd "$(dirname "$0")/.."
here="$(pwd)"
bash scripts/install-deps.sh clang
BUILD_DIR="${QZ_FUZZ_BUILD_DIR:-build-fuzz}"
JOBS="${JOBS:-3}"
TARGETS=(fuzz_parsers fuzz_receive fuzz_links fuzz_import fuzz_charcode fuzz_ini fuzz_patients)

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQZ_FUZZ=ON \
    -DQZ_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-g -fno-omit-frame-pointer -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
fi
cmake --build "$BUILD_DIR" --target "${TARGETS[@]}" -- -j"$JOBS"

# Seeds: the result-file fixtures and the settings fixture, each behind a selector byte (parser,
# routine or slot) so the first inputs already reach several of them.
seed() {  # seed <target> <file>...
  local dir="$BUILD_DIR/corpus/$1"; shift
  mkdir -p "$dir"
  local n=0
  for f in "$@"; do
    for sel in 0 1 2 3 5 7 11 13; do
      { printf "\\$(printf '%03o' "$sel")"; cat "$f"; } > "$dir/seed-$n-$sel"
    done
    n=$((n + 1))
  done
}
results=(tests/fixtures/parsers/*.csv)
seed fuzz_import "${results[@]}"
seed fuzz_parsers "${results[@]}"
seed fuzz_receive "${results[@]}"
mkdir -p "$BUILD_DIR/seeds"
# Network streams: an ASTM exchange, an HL7 message in its MLLP frame and a line message.
printf '\005\3771H|\\^&|||AQT90\r\3772P|1||000123\r\3773R|1|^^^CRP|5.2|mg/L\r\3774L|1\r\377\004' \
  > "$BUILD_DIR/seeds/astm.bin"
printf '\013MSH|^~\\&|MEK-9100|NK|||20240105093000||OUL^R22|C42|P|2.5\rPID|1||000123\rOBX|1|NM|WBC||6.1|10^3/uL\r\034\r' \
  > "$BUILD_DIR/seeds/hl7.bin"
printf '000123,CRP,0.52\r\n' > "$BUILD_DIR/seeds/line.bin"
seed fuzz_links "$BUILD_DIR/seeds/astm.bin" "$BUILD_DIR/seeds/hl7.bin" "$BUILD_DIR/seeds/line.bin"
seed fuzz_charcode "${results[@]}" tests/fixtures/send/*
# Patient files: a comma line and a small XML document behind each kind's selector byte.
mkdir -p "$BUILD_DIR/seeds"
printf '000123,ヤマダ タロウ,山田 太郎,1,19600402\r\n"000124","スズキ, ハナコ","鈴木 花子","女","S35.04.02"\r\n' \
  > "$BUILD_DIR/seeds/patients.csv"
printf '<?xml version="1.0" encoding="UTF-8"?><patients><patient><id>000123</id><name>山田 太郎</name><sex>1</sex><birth>19600402</birth></patient></patients>' \
  > "$BUILD_DIR/seeds/patients.xml"
seed fuzz_patients "$BUILD_DIR/seeds/patients.csv" "$BUILD_DIR/seeds/patients.xml"
mkdir -p "$BUILD_DIR/corpus/fuzz_ini"
cp tests/fixtures/mainwindow/first_start.ini "$BUILD_DIR/corpus/fuzz_ini/seed-first-start"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
mkdir -p "$BUILD_DIR/findings"
failed=()
for t in "${TARGETS[@]}"; do
  echo "== $t ($SECONDS_EACH s)"
  if ! "$BUILD_DIR/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
       -artifact_prefix="$BUILD_DIR/findings/$t-" -print_final_stats=1 "$BUILD_DIR/corpus/$t"; then
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that found a fault: ${failed[*]} (inputs in $BUILD_DIR/findings)"
  exit 1
fi
echo "all fuzz targets ran clean"
