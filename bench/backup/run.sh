#!/usr/bin/env bash
# Backup and restore of a generated account set end to end against cp + pigz -9 -z -p2 (backup)
# (and against its own steps run one after the other)
# and pigz -dz + cp + sync (restore), with peak resident memory. MEGABYTES sizes the rows
# (default 1400: a database of some 1.05 GiB).
# Uses WORK_DIR (default /tmp/qmx-backup-bench); needs some 5 GB there.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
megabytes="${MEGABYTES:-1400}"
work="${WORK_DIR:-/tmp/qmx-backup-bench}"
tool="$build/bin/backup_bench"

cmake --build "$build" --target backup_bench -j2 >/dev/null
home="$work/home"
if [ ! -f "$home/Data/QMXSM_Bench.mdf" ]; then
  rm -rf "$home" && mkdir -p "$home"
  "$tool" generate "$home" "$megabytes"
fi
mdf="$home/Data/QMXSM_Bench.mdf"
echo "account set: $(du -m "$mdf" | cut -f1) MiB, load average at the start: $(cut -d" " -f1-3 /proc/loadavg)"
seconds() { local s=$(date +%s.%N); "$@" >/dev/null; echo "$(date +%s.%N) - $s" | bc; }

cat "$mdf" >/dev/null
sync
base_backup=$(seconds bash -c "cp '$mdf' '$work/copy.mdf' && pigz -9 -z -p2 -f '$work/copy.mdf'")
in_turn_backup=$("$tool" backup-in-turn "$home" "$work/bench.cwz")
sync
ours_backup=$("$tool" backup "$home" "$work/bench.cwz")
sync
base_restore=$(seconds bash -c "pigz -dz -c '$work/copy.mdf.zz' > '$work/plain.mdf' && cp '$work/plain.mdf' '$work/placed.mdf' && sync")
ours_restore=$("$tool" restore "$home" "$work/bench.cwz")
echo "container: $(du -m "$work/bench.cwz" | cut -f1) MiB, pigz: $(du -m "$work/copy.mdf.zz" | cut -f1) MiB"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "backup  cp+pigz -9 -z -p2: ${base_backup}s   ours (BACKUP+pack+verify): $ours_backup"
echo "        the same steps in turn, not overlapped: $in_turn_backup"
echo "restore pigz -dz+cp+sync:  ${base_restore}s   ours (unpack+names+RESTORE): $ours_restore"
rm -f "$work/copy.mdf.zz" "$work/plain.mdf" "$work/placed.mdf" "$work/bench.cwz"
