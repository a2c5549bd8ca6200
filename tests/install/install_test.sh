#!/usr/bin/env bash
# Installs the build into a throw-away root and works with the installed layout as an
# administrator would: the first start writes the server settings file, which is edited; the
# server starts on it headless, provisions from the installed shipped files and stops on
# SIGTERM; settings files that cannot be read stop a start; root's account commands on a
# folder another user owns leave that user's files; the unit's protections are rated (and,
# where systemd runs, the service runs under them); the Debian packages are built and looked
# into.
set -euo pipefail
build=$1
work=$(mktemp -d)
chmod 711 "$work"  # the stand-in service user reaches its program directories inside
pid=
unitname=
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  if [ -n "$unitname" ]; then
    systemctl stop "$unitname" 2>/dev/null || true
    rm -f "/run/systemd/system/$unitname"
    systemctl daemon-reload 2>/dev/null || true
    rm -rf "/var/lib/$unitname.d" "/var/lib/${unitname%.service}"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
as_root() { [ "$(id -u)" -eq 0 ]; }
# Runs a command as the stand-in for the service's user (nobody) when root, else as is.
as_service_user() {
  if as_root; then setpriv --reuid=nobody --regid=nogroup --clear-groups -- "$@"; else "$@"; fi
}

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
prefix=${prefix#/}
root=$work/root
DESTDIR=$root cmake --install "$build" >/dev/null
p=$prefix
for f in $p/bin/qmxcwsrvd $p/bin/QMXCWSrv $p/bin/qmxsql \
         $p/share/qmxcwsrv/QMXSMAccList.mdk $p/share/qmxcwsrv/QMXSMPack.mdk \
         $p/share/qmxcwsrv/QMXSMTemp.mdk $p/share/qmxcwsrv/QMXSM_Sample.mdk \
         $p/share/qmxcwsrv/qmxcwsrv-autostart.desktop \
         $p/lib/systemd/system/qmxcwsrv.service $p/lib/sysusers.d/qmxcwsrv.conf \
         $p/share/applications/qmxcwsrv.desktop \
         $p/share/icons/hicolor/scalable/apps/qmxcwsrv.svg $p/share/doc/qmxcwsrv/README.md; do
  [ -f "$root/$f" ] || fail "not installed: $f"
done
program=$root/$p/bin/qmxcwsrvd
unitfile=$root/$p/lib/systemd/system/qmxcwsrv.service
"$program" --version | grep -qE '^QMXCWSrv [0-9]' || fail "--version"
"$root/$p/bin/QMXCWSrv" --version | grep -qE '^QMXCWSrv [0-9]' || fail "window program --version"
grep -q "^ExecStart=/$p/bin/qmxcwsrvd --home /var/lib/qmxcwsrv\$" "$unitfile" \
  || fail "unit names another program"
if ldd "$program" | grep -E 'libQt6(Widgets|Gui)|libX11|libxcb|libGL'; then
  fail "the server program links a window library"
fi

# The first start writes the server settings file with its defaults, for the owner alone.
first=$work/first
mkdir "$first"
env -u QMXCWSRV_SA_PASSWORD -u QMXCWSRV_SA_PASSWORD_FILE \
  "$program" --home "$first" >"$work/first.out" 2>"$work/first.err" &
pid=$!
for _ in $(seq 1 300); do
  [ -s "$first/QMXCWSrv.ini" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -TERM "$pid" 2>/dev/null || true
wait "$pid" || true
pid=
ini=$first/QMXCWSrv.ini
[ -f "$ini" ] || { cat "$work/first.err" >&2; fail "the first start wrote no settings file"; }
[ "$(stat -c %a "$ini")" = 600 ] || fail "settings file mode $(stat -c %a "$ini")"
tr -d '\r' <"$ini" | grep -qx '\[ServerInfo\]' || fail "no [ServerInfo] in the written file"
tr -d '\r' <"$ini" | grep -qx 'ServerPort=5198' || fail "no default port in the written file"
tr -d '\r' <"$ini" | grep -qx 'AllowedClients=' || fail "no AllowedClients in the written file"

# The administrator edits the written file; the server starts on it.
home=$work/home
mkdir "$home"
port=$(free_port)
sed "s/^ServerPort=[0-9]*/ServerPort=$port/" "$ini" >"$home/QMXCWSrv.ini"
env -u QMXCWSRV_SA_PASSWORD -u QMXCWSRV_SA_PASSWORD_FILE \
  "$program" --home "$home" >"$work/out" 2>"$work/err" &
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

# A settings file root wrote for itself alone: the service's user cannot read it, and the
# start stops naming it instead of running on defaults (port 5198, every client allowed).
for name in QMXCWSrv.ini QMXCMC.ini; do
  locked=$work/locked-$name
  mkdir "$locked"
  printf '[ServerInfo]\r\nServerPort=%s\r\nAllowedClients=10.0.0.5\r\n' "$(free_port)" \
    >"$locked/$name"
  chmod 600 "$locked/$name"
  if as_root; then chown nobody:nogroup "$locked"; else chmod 000 "$locked/$name"; fi
  status=0
  as_service_user timeout 60 "$program" --home "$locked" >"$work/locked.out" \
    2>"$work/locked.err" || status=$?
  [ "$status" -eq 1 ] || { cat "$work/locked.err" >&2; fail "$name unreadable: exit $status"; }
  grep -q "$locked/$name: " "$work/locked.err" || { cat "$work/locked.err" >&2; fail "$name not named"; }
  grep -q 'started on port' "$work/locked.out" && fail "started with $name unreadable"
done

# Root's account commands on a folder the service's user owns run as that user: every file
# stays readable to it, and it goes on working with what root made.
if as_root; then
  chown -R nobody:nogroup "$home"
  export QMXCWSRV_ADMIN_PASSWORD=install-test
  "$program" accounts --home "$home" create --code 103 --name 安装测试 --corp-name 安装测试公司 \
    >"$work/create.out" 2>"$work/create.err" || { cat "$work/create.err" >&2; fail "create as root"; }
  foreign=$(find "$home" ! -user nobody)
  [ -z "$foreign" ] || fail "root left files the service cannot own: $foreign"
  as_service_user "$program" accounts --home "$home" backup 103 >/dev/null 2>"$work/backup.err" \
    || { cat "$work/backup.err" >&2; fail "backup by the service user"; }
  as_service_user "$program" accounts --home "$home" rename 103 改名 >/dev/null 2>"$work/rename.err" \
    || { cat "$work/rename.err" >&2; fail "rename by the service user"; }
  unset QMXCWSRV_ADMIN_PASSWORD
  # Without --home and without the service's folder: a failed command leaves no folder.
  if [ ! -d /var/lib/qmxcwsrv ]; then
    mkdir "$work/roothome"
    status=0
    HOME=$work/roothome XDG_DATA_HOME= "$program" accounts list >/dev/null 2>&1 || status=$?
    [ "$status" -eq 1 ] || fail "accounts list without a program directory: exit $status"
    [ -z "$(ls -A "$work/roothome")" ] || fail "a failed command left $(ls -A "$work/roothome")"
  fi
fi

# The unit as systemd reads it, with the installed program in place, and its exposure.
if command -v systemd-analyze >/dev/null 2>&1; then
  unit=$work/qmxcwsrv.service
  sed "s#/$p/bin/qmxcwsrvd#$program#; s#^User=.*#User=root#; s#^Group=.*#Group=root#" \
    "$unitfile" >"$unit"
  SYSTEMD_LOG_LEVEL=warning systemd-analyze verify --man=no "$unit" 2>"$work/verify" || true
  if grep -v -e 'Failed to .* bus' -e 'System has not been booted' -e '^$' "$work/verify" \
      | grep -q .; then
    cat "$work/verify" >&2
    fail "systemd-analyze verify"
  fi
  if systemd-analyze security --help 2>/dev/null | grep -q -- '--offline'; then
    rating=$(systemd-analyze security --offline=true "$unitfile" 2>/dev/null \
               | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\) \([A-Z]*\).*/\1 \2/p')
    echo "exposure: $rating"
    awk -v r="${rating% *}" 'BEGIN { exit !(r != "" && r <= 2.0) }' \
      || fail "unit exposure $rating, above 2.0"
    [ "${rating#* }" = OK ] || fail "unit exposure $rating, not OK"
  fi
fi

# Under the unit's protections, where systemd runs and the test may add a unit: started as the
# service, ready once listening, stopped cleanly.
if as_root && [ -d /run/systemd/system ] && command -v systemctl >/dev/null 2>&1; then
  unitname=qmxcwsrv-install-test-$$.service
  state=${unitname%.service}
  tree=/var/lib/$unitname.d  # outside /tmp and /home, which the unit hides
  mkdir -p "$tree"
  cp -a "$root/." "$tree/"
  sport=$(free_port)
  sed -e "s#^ExecStart=/$p/bin/qmxcwsrvd --home /var/lib/qmxcwsrv#ExecStart=$tree/$p/bin/qmxcwsrvd --home /var/lib/$state#" \
      -e "s#^StateDirectory=.*#StateDirectory=$state#" \
      -e "s#^WorkingDirectory=.*#WorkingDirectory=/var/lib/$state#" \
      -e "s#^User=.*#User=nobody#; s#^Group=.*#Group=nogroup#" \
      -e "s#^Restart=.*#Restart=no#" \
      "$unitfile" >"/run/systemd/system/$unitname"
  mkdir -p "/var/lib/$state"
  printf '[ServerInfo]\r\nServerPort=%s\r\n' "$sport" >"/var/lib/$state/QMXCWSrv.ini"
  chown -R nobody:nogroup "/var/lib/$state"
  chmod 700 "/var/lib/$state"
  systemctl daemon-reload
  timeout 300 systemctl start "$unitname" \
    || { journalctl -u "$unitname" --no-pager | tail -30 >&2; fail "the service did not start"; }
  (exec 3<>"/dev/tcp/127.0.0.1/$sport") || fail "the service does not listen on $sport"
  systemctl stop "$unitname"
  result=$(systemctl show -p Result --value "$unitname")
  [ "$result" = success ] || { journalctl -u "$unitname" --no-pager | tail -30 >&2; fail "service result $result"; }
  echo "service ran under its protections"
else
  echo "no systemd to run the service under its protections: skipped"
fi

# The Debian packages: server and desktop from one build, stripped, with their symbols apart.
if command -v dpkg-deb >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1; then
  (cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >/dev/null)
  server=$(ls "$work"/pkg/qmxcwsrv_*.deb)
  desktop=$(ls "$work"/pkg/qmxcwsrv-desktop_*.deb)
  ls "$work"/pkg/qmxcwsrv-dbgsym_*.*deb >/dev/null || fail "no symbols package of the server"
  ls "$work"/pkg/qmxcwsrv-desktop-dbgsym_*.*deb >/dev/null || fail "no symbols package of the desktop"
  sdeps=$(dpkg-deb -f "$server" Depends)
  ddeps=$(dpkg-deb -f "$desktop" Depends)
  echo "$sdeps" | grep -q 'libqt6network6' || fail "no library dependencies: $sdeps"
  if echo "$sdeps" | grep -E 'libqt6widgets|libqt6gui|libx11|libxcb|fonts-'; then
    fail "the server package pulls the desktop: $sdeps"
  fi
  echo "$ddeps" | grep -q 'libqt6widgets6' || fail "desktop without Qt Widgets: $ddeps"
  echo "$ddeps" | grep -q 'qmxcwsrv (= ' || fail "desktop without the server package: $ddeps"
  dpkg-deb -c "$server" >"$work/server.list"
  dpkg-deb -c "$desktop" >"$work/desktop.list"
  for f in ./$p/bin/qmxcwsrvd ./$p/bin/qmxsql ./$p/share/qmxcwsrv/QMXSMPack.mdk \
           ./$p/lib/systemd/system/qmxcwsrv.service ./$p/lib/sysusers.d/qmxcwsrv.conf; do
    grep -q " $f\$" "$work/server.list" || fail "server package lacks $f"
  done
  for f in ./$p/bin/QMXCWSrv ./$p/share/applications/qmxcwsrv.desktop; do
    grep -q " $f\$" "$work/desktop.list" || fail "desktop package lacks $f"
  done
  # Installable together: no file in both.
  files() { grep -v '^d' "$1" | awk '{ print $NF }' | sort; }
  both=$(comm -12 <(files "$work/server.list") <(files "$work/desktop.list"))
  [ -z "$both" ] || fail "files in both packages: $both"
  mkdir "$work/x"
  dpkg-deb -x "$server" "$work/x"
  if readelf -S "$work/x/$p/bin/qmxcwsrvd" | grep -q '\.debug_info'; then
    fail "the server program is not stripped"
  fi
  echo "server: $(basename "$server"), $(wc -l <"$work/server.list") entries, $(du -k "$work/x/$p/bin/qmxcwsrvd" | cut -f1) KiB program"
  echo "depends: $sdeps"
  echo "desktop: $(basename "$desktop"), depends: $ddeps"
fi
echo "install test passed"
