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
TARGETS=(fuzz_parsers fuzz_receive fuzz_links fuzz_documents fuzz_import fuzz_resultfile fuzz_charcode fuzz_ini fuzz_patients)
# The longest input of each target: 64 KiB, and for the XML and HL7 readers and the patient files
# room for a document nested 100,000 levels deep (about 700 kB) inside the links' 1 MiB bound.
declare -A MAX_LEN=([fuzz_documents]=1100000 [fuzz_patients]=1100000)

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
seed fuzz_resultfile "${results[@]}"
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
# XML and HL7 documents behind the row of their reader in fuzz_documents (its table kReaders), among
# them documents nested 100,000 levels deep.
row_seed() {  # row_seed <row> <name> <file>
  local dir="$BUILD_DIR/corpus/fuzz_documents"
  mkdir -p "$dir"
  { printf "\\$(printf '%03o' "$1")"; cat "$3"; } > "$dir/seed-$1-$2"
}
deep="$(printf '<x>%.0s' $(seq 100000))$(printf '</x>%.0s' $(seq 100000))"
station() {  # station <inside the result>
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<message message_id="1">\r\n'
  printf '<result requisition_number="7" instrument="ProCyte_Dx">\r\n<run_dt>12/15/2026 12:45:10 PM</run_dt>\r\n'
  printf '<patient patient_id="00123"/>\r\n%s<assay_result assay_name="RBC"><result_value>5.2</result_value>' "$1"
  printf '</assay_result>\r\n<instrument_note>lipemic</instrument_note>\r\n</result>\r\n</message>\r\n'
}
spot() {  # spot <inside the data>
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<SpotMessage>\r\n<Data Type="SendVitals">\r\n'
  printf '<Patient ID="00123">Yamada</Patient>\r\n%s<NIBP>\n<Value Type="0">\n<SYS Unit="mmHg">128</SYS>\n' "$1"
  printf '<MeasureTime>2026/12/16 10:20:30</MeasureTime>\n</Value>\n</NIBP>\n</Data>\r\n</SpotMessage>\r\n'
}
poct() {  # poct <inside the patient>: a whole conversation, its messages apart at 0xFF
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<HEL.R01>\r\n<HDR/>\r\n</HEL.R01>\r\n\377'
  printf '<DST.R01>\r\n<DST/>\r\n</DST.R01>\r\n\377<OBS.R01>\r\n<SVC>\r\n<SVC.role_cd V="OBS"/>\r\n'
  printf '<PT>\r\n<PT.patient_id V="000123"/>\r\n%s<OBS>\r\n<OBS.observation_id V="x">' "$1"
  printf '<TRANSLTN V="Leukocytes" SN="HemoCue"/></OBS.observation_id>\r\n<OBS.value V="6.4" U="10*9/L"/>\r\n'
  printf '</OBS>\r\n</PT>\r\n</SVC>\r\n</OBS.R01>\r\n\377<EOT.R01>\r\n</EOT.R01>\r\n'
}
sd="$BUILD_DIR/seeds"
station "" > "$sd/station.xml"; station "$deep" > "$sd/station-deep.xml"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<Data>%s</Data>\r\n' "$deep" > "$sd/deep.xml"
spot "" > "$sd/spot.xml"; spot "$deep" > "$sd/spot-deep.xml"
poct "" > "$sd/poct.bin"; poct "$deep" > "$sd/poct-deep.bin"
printf 'MSH|^~\\&|AG1||||20261216103000||ORU^R01\r\nPID|1||000123\r\nOBX|1|ST|FLUA||2||||||F|||20261216\r\n' \
  > "$sd/ag1.dat"
row_seed 0 station "$sd/station.xml"; row_seed 0 deep "$sd/station-deep.xml"
for row in 1 2 3 4; do row_seed "$row" deep "$sd/deep.xml"; done
row_seed 5 hl7 "$sd/ag1.dat"
row_seed 6 poct "$sd/poct.bin"; row_seed 6 deep "$sd/poct-deep.bin"
row_seed 7 spot "$sd/spot.xml"; row_seed 7 deep "$sd/spot-deep.xml"
for row in 8 9 10 11; do row_seed "$row" hl7 "$sd/hl7.bin"; done
seed fuzz_charcode "${results[@]}" tests/fixtures/send/*
# Patient files: a comma line and a small XML document behind each kind's selector byte.
mkdir -p "$BUILD_DIR/seeds"
printf '000123,ヤマダ タロウ,山田 太郎,1,19600402\r\n"000124","スズキ, ハナコ","鈴木 花子","女","S35.04.02"\r\n' \
  > "$BUILD_DIR/seeds/patients.csv"
printf '<?xml version="1.0" encoding="UTF-8"?><patients><patient><id>000123</id><name>山田 太郎</name><sex>1</sex><birth>19600402</birth></patient></patients>' \
  > "$BUILD_DIR/seeds/patients.xml"
seed fuzz_patients "$BUILD_DIR/seeds/patients.csv" "$BUILD_DIR/seeds/patients.xml"
# A patient file of kind 14 (selector 12: the kind is 2 + the selector) nested 100,000 levels deep.
{ printf '\014<?xml version="1.0" encoding="UTF-8"?><Data><Patient><Patient.ID>000123</Patient.ID>%s' "$deep"
  printf '</Patient></Data>'; } > "$BUILD_DIR/corpus/fuzz_patients/seed-kind14-deep"
mkdir -p "$BUILD_DIR/corpus/fuzz_ini"
cp tests/fixtures/mainwindow/first_start.ini "$BUILD_DIR/corpus/fuzz_ini/seed-first-start"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0"
mkdir -p "$BUILD_DIR/findings"
failed=()
for t in "${TARGETS[@]}"; do
  echo "== $t ($SECONDS_EACH s)"
  if ! "$BUILD_DIR/fuzz/$t" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 -max_len="${MAX_LEN[$t]:-65536}" \
       -artifact_prefix="$BUILD_DIR/findings/$t-" -print_final_stats=1 "$BUILD_DIR/corpus/$t"; then
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzz targets that found a fault: ${failed[*]} (inputs in $BUILD_DIR/findings)"
  exit 1
fi
echo "all fuzz targets ran clean"
