#!/usr/bin/env bash
# The endpoint beside PostgreSQL 15 through the same ODBC program (bench_tds): a throw-away
# program directory with the headless server, and a throw-away PostgreSQL cluster (initdb in a
# temporary folder, a free port, synchronous_commit on), both stopped at the end.
# Arguments go to bench_tds (e.g. --seconds 5, --threads 1,8, --only contention).
# BUILD_DIR defaults to ./build; WORK_DIR to a new folder under /tmp.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="${BUILD_DIR:-$root/build}"
pgbin="${PG_BIN:-/usr/lib/postgresql/15/bin}"
work="${WORK_DIR:-$(mktemp -d /tmp/qmx-tds-bench.XXXXXX)}"

cmake --build "$build" --target bench_tds qmxcwsrvd -j2 >/dev/null
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
server_pid=""
pg_started=""
as_owner() { if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi; }
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$pg_started" ] && as_owner "$pgbin/pg_ctl" -D "$work/pg/data" -m fast -w stop >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The endpoint: the headless server in a program directory of its own.
home="$work/home"
mkdir -p "$home"
tds_port=$(free_port)
printf '[ServerInfo]\r\nServerPort=%s\r\n[TdsServer]\r\nPort=%s\r\n' "$(free_port)" "$tds_port" \
  > "$home/QMXCWSrv.ini"
"$build/bin/qmxcwsrvd" --home "$home" > "$work/server.log" 2>&1 &
server_pid=$!
for _ in $(seq 1200); do grep -q TDS "$work/server.log" && break; sleep 0.1; done
grep TDS "$work/server.log" || { cat "$work/server.log"; exit 1; }
sa_password=$(sed -n 's/^SAPassword=\(.*\)\r\?$/\1/p' "$home/QMXCMC.ini" | tr -d '\r')
# The login encrypted, the rest in clear, as FreeTDS asks by default.
printf '[global]\n\ttds version = 7.4\n\tencryption = request\n' > "$work/freetds.conf"
export FREETDSCONF="$work/freetds.conf"

# PostgreSQL: a cluster of its own, owned by an unprivileged user when run as root.
mkdir -p "$work/pg"
chmod 755 "$work"
pg_port=$(free_port)
pg_password="bench-$RANDOM$RANDOM"
echo "$pg_password" > "$work/pg/password"
[ "$(id -u)" = 0 ] && chown -R nobody "$work/pg"
as_owner "$pgbin/initdb" -D "$work/pg/data" -U postgres --auth=scram-sha-256 \
  --pwfile="$work/pg/password" >/dev/null
as_owner "$pgbin/pg_ctl" -D "$work/pg/data" -l "$work/pg/log" -w \
  -o "-p $pg_port -k $work/pg -c listen_addresses=127.0.0.1 -c synchronous_commit=on -c fsync=on -c max_connections=200" \
  start >/dev/null
pg_started=1

echo "machine: $(nproc) cores; load average now $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/bin/bench_tds" --database benchtds "$@" \
  "endpoint=Driver={FreeTDS};Server=127.0.0.1;Port=$tds_port;UID=sa;PWD={$sa_password};TDS_Version=7.4;ClientCharset=UTF-8" \
  "postgresql=Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=$pg_port;UID=postgres;PWD=$pg_password;CommLog=0;Debug=0"
