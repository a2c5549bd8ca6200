#!/usr/bin/env bash
# Builds the benchmark tools, writes a ~300 MB backup-like input in /tmp once, and times
# container pack/unpack against pigz. BUILD_DIR selects the build folder (default build/),
# MEGABYTES the input size, RUNS the runs per step.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
megabytes="${MEGABYTES:-300}"
work="${WORK_DIR:-/tmp/qmx-container-bench}"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target container_bench_input container_tool -j2 >/dev/null
mkdir -p "$work"
input="$work/input-${megabytes}m.bak"
if [ ! -f "$input" ]; then
  "$build/bin/container_bench_input" "$input" "$megabytes"
fi
cat "$input" >/dev/null  # into the page cache, so every tool starts alike
python3 "$here/measure.py" "$build/bin/container_tool" "$input" "$work" "${RUNS:-3}"
