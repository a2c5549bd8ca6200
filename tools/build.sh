#!/usr/bin/env bash
# Configures and builds (shared by run.sh, test.sh and CI).
# Usage: tools/build.sh [BUILD_DIR [CMAKE_OPTION...]]; the folder defaults to ./build.
# QMX_BUILD_TARGET names one target to build in place of all (run.sh: "server").
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQMX_WERROR="${QMX_WERROR:-OFF}" "$@" >/dev/null
cmake --build "$dir" -j"$(nproc)" ${QMX_BUILD_TARGET:+--target "$QMX_BUILD_TARGET"}
