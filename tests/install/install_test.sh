#!/usr/bin/env bash
# Installs the build into a throw-away root, starts the installed program headless on an empty
# program directory (it provisions from the installed shipped files) and stops it with SIGTERM;
# checks the service unit; builds the Debian package and looks inside it.
set -euo pipefail
build=$1
work=$(mktemp -d)
pid=
cleanup() { [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
prefix=${prefix#/}
root=$work/root
DESTDIR=$root cmake --install "$build" >/dev/null
p=$prefix
for f in $p/bin/QMXCWSrv $p/bin/qmxsql \
         $p/share/qmxcwsrv/QMXSMAccList.mdk $p/share/qmxcwsrv/QMXSMPack.mdk \
         $p/share/qmxcwsrv/QMXSMTemp.mdk $p/share/qmxcwsrv/QMXSM_Sample.mdk \
         $p/share/qmxcwsrv/qmxcwsrv-autostart.desktop \
         $p/lib/systemd/system/qmxcwsrv.service $p/lib/sysusers.d/qmxcwsrv.conf \
         $p/share/applications/qmxcwsrv.desktop \
         $p/share/icons/hicolor/scalable/apps/qmxcwsrv.svg $p/share/doc/qmxcwsrv/README.md; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
program=$root/$p/bin/QMXCWSrv
unitfile=$root/$p/lib/systemd/system/qmxcwsrv.service
"$program" --version | grep -qE '^QMXCWSrv [0-9]' || fail "--version"
grep -q "^ExecStart=/$p/bin/QMXCWSrv --headless --home /var/lib/qmxcwsrv\$" "$unitfile" \
  || fail "unit names another program"

# The installed program on an empty program directory.
home=$work/home
mkdir "$home"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[ServerInfo]\nServerPort=%s\n' "$port" >"$home/QMXCWSrv.ini"
env -u QMXCWSRV_SA_PASSWORD -u QMXCWSRV_SA_PASSWORD_FILE \
  "$program" --headless --home "$home" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 600); do
  grep -q "started on port $port" "$work/out" && break
  kill -0 "$pid" 2>/dev/null || { cat "$work/err" >&2; fail "the program ended before listening"; }
  sleep 0.1
done
grep -q "started on port $port" "$work/out" || { cat "$work/err" >&2; fail "not listening"; }
ls "$home/Data" | grep -q QMXSMAccList || fail "account list not provisioned"
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
grep -q '^stopped' "$work/out" || fail "no stop line"

# The unit as systemd reads it, with the installed program in place.
if command -v systemd-analyze >/dev/null 2>&1; then
  unit=$work/qmxcwsrv.service
  sed "s#/$p/bin/QMXCWSrv#$program#; s#^User=.*#User=root#; s#^Group=.*#Group=root#" \
    "$unitfile" >"$unit"
  SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$unit" 2>"$work/verify" || true
  if grep -v -e 'Failed to .* bus' -e 'System has not been booted' -e '^$' "$work/verify" \
      | grep -q .; then
    cat "$work/verify" >&2
    fail "systemd-analyze verify"
  fi
fi

# The Debian package: dependencies from the libraries, files where installed.
if command -v dpkg-deb >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1; then
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
  deb=$(ls "$work"/pkg/qmxcwsrv_*.deb)
  dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || fail "no library dependencies"
  dpkg-deb -c "$deb" >"$work/list"
  for f in ./$p/bin/QMXCWSrv ./$p/share/qmxcwsrv/QMXSMPack.mdk \
           ./$p/lib/systemd/system/qmxcwsrv.service; do
    grep -q " $f\$" "$work/list" || fail "package lacks $f"
  done
  echo "package: $(basename "$deb"), $(wc -l <"$work/list") entries"
  echo "depends: $(dpkg-deb -f "$deb" Depends)"
fi
echo "install test passed"
