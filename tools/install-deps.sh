#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12 (run as root).
# Does nothing when everything is already there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config git clang-format
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n
  zlib1g-dev libsqlite3-dev libsodium-dev libxxhash-dev
  libssl-dev unixodbc-dev tdsodbc libsqliteodbc freetds-bin python3-pymssql python3-pyodbc
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  fonts-wqy-microhei fonts-arphic-uming fonts-arphic-ukai pigz python3
  xvfb icewm
  libsystemd-dev systemd file
)
# Node.js runs tedious, a client of the endpoint's tests; Debian's when the machine has none.
command -v node >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# tedious as its lock file pins it. Without the registry the tedious tests skip and the rest
# still runs.
tedious="$(dirname "$0")/../tests/tdsserver/tedious"
if [ ! "$tedious/node_modules/.package-lock.json" -nt "$tedious/package-lock.json" ]; then
  (cd "$tedious" && npm ci --no-audit --no-fund --loglevel=error) \
    || echo "warning: tedious not installed (npm ci failed); its tests will be skipped" >&2
fi
