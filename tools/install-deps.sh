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
