#!/usr/bin/env bash
# Crash injection for the console operations of "QMXCWSrv accounts".
#
# For each operation (backup, restore to a new code, restore over an existing code, creation,
# copy of base data, attach, rename, purge) it runs N trials: a fresh program directory from a
# template made once (provisioned, with account sets of some tens of MB), the operation started
# and killed with SIGKILL after a random delay spread over its measured duration, then checks:
#   - no container under its final name that does not unpack and restore;
#   - no account set lost, none half-restored or half-created and listed;
#   - AccList and the engine catalog agree with the database files in Data/, every listed
#     account set opens, every database passes PRAGMA integrity_check (with the engine's
#     collation);
#   - after a killed overwrite the old account set is whole, or the new one is;
#   - the operation run again succeeds (leftovers of the killed run must not block it).
# It ends with a table: operation, trials, kills that landed inside the operation (after the
# measured start-up, before the end), violations by kind; notes (leftover files, unlisted
# databases) are counted apart.
#
# Usage: bash tests/crash/crash_inject.sh [--trials N] [--op NAME]... [--build DIR]
#                                         [--work DIR] [--seed S] [--mode time|syscall]
#   --op        backup, restore-new, restore-over, create, copy, attach, rename, purge
#               (repeatable; default all)
#   --build     the build folder holding bin/QMXCWSrv and bin/qmxsql (default ./build)
#   --work      scratch folder (default a new one under /tmp; removed unless --keep)
#   --mode      time: SIGKILL after a random delay (default); syscall: strace kills the
#               program at a random write, fsync, rename, link or unlink of the operation
#   --verbose   one line per trial
# Needs /usr/bin/python3 (Debian's, standard library only) and, for --mode syscall, strace.
# It takes a while (minutes per operation): it is not part of ctest.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
exec /usr/bin/python3 "$here/crash_inject.py" "$@"
