#!/usr/bin/env bash
# Installs what is missing, builds, and starts the server: with its window when a display
# exists, headless otherwise. Extra arguments go to the program (for example --home DIR).
set -euo pipefail
cd "$(dirname "$0")"
bash tools/install-deps.sh
# The programs and the shipped databases only: tests and benchmarks are test.sh's.
QMX_BUILD_TARGET=server bash tools/build.sh
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec build/bin/QMXCWSrv "$@"
else
  exec build/bin/QMXCWSrv --headless "$@"
fi
