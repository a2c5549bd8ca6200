#!/usr/bin/env bash
# Builds the libFuzzer targets into build-fuzz/ (clang, ASan/UBSan) and runs one of them.
#   tools/fuzz.sh build                        configure and build every target
#   tools/fuzz.sh run NAME [SECONDS] [ARG...]  run fuzz_NAME for SECONDS (default 60)
# NAME is one of: batch backup_file wire container ini tds. A run grows its corpus in
# build-fuzz/corpus/NAME from the seeds committed next to the target, uses the target's
# dictionary, writes crashing inputs to build-fuzz/artifacts/NAME/ and its log to
# build-fuzz/logs/NAME.log. Extra arguments go to libFuzzer.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build-fuzz

folder_of() {
  case "$1" in
    batch | backup_file) echo sqlengine/fuzz ;;
    wire) echo clientservice/fuzz ;;
    container) echo accounts/fuzz ;;
    ini) echo common/fuzz ;;
    tds) echo tdsserver/fuzz ;;
    *) echo "unknown fuzz target: $1" >&2; exit 2 ;;
  esac
}

build() {
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DQMX_FUZZ=ON -DQMX_BUILD_TESTS=OFF -DQMX_BUILD_BENCH=OFF >/dev/null
  cmake --build "$dir" -j"$(nproc)" --target fuzz_batch fuzz_backup_file fuzz_wire \
    fuzz_container fuzz_ini fuzz_tds
}

run() {
  local name=$1 seconds=${2:-60}
  shift $(($# < 2 ? $# : 2))
  local folder seeds dict stem
  folder=$(folder_of "$name")
  stem=${name//_/-}
  seeds=$folder/$stem-corpus
  dict=$folder/$stem.dict
  mkdir -p "$dir/corpus/$name" "$dir/artifacts/$name" "$dir/logs"
  local args=(-max_total_time="$seconds" -artifact_prefix="$dir/artifacts/$name/"
              -print_final_stats=1)
  [[ -f $dict ]] && args+=(-dict="$dict")
  ASAN_OPTIONS=${ASAN_OPTIONS:-} \
  UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  QT_QPA_PLATFORM=offscreen \
    nice -n 19 "$dir/bin/fuzz_$name" "${args[@]}" "$@" "$dir/corpus/$name" "$seeds" \
    2>&1 | tee "$dir/logs/$name.log"
}

case "${1:-}" in
  build) build ;;
  run) shift; run "$@" ;;
  *) sed -n '2,9p' "$0"; exit 2 ;;
esac
