#!/usr/bin/env python3
"""Memory per idle connection of the TDS endpoint (the aim: at most 512 KiB).

Usage: bench/tds_idle/run.py [BUILD_DIR] [CONNECTIONS]   (defaults: build, 200)

Starts the headless server in a throw-away program directory, opens CONNECTIONS logged-in
connections with pymssql (FreeTDS), one query each, then leaves them idle and reads the
server's resident and virtual size and the resident part of its thread stacks, once with
encryption off (the login alone encrypted) and once with the whole connection encrypted.
"""
import os
import socket
import subprocess
import sys
import tempfile
import time

import pymssql


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def status(pid):
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            key, value = line.split(":", 1)
            fields[key] = value.split()
    return int(fields["VmRSS"][0]), int(fields["VmSize"][0]), int(fields["Threads"][0])


def stack_rss(pid, stack_kib):
    """Resident KiB of the mappings the size of a thread stack, and how many there are."""
    total = count = 0
    size = None
    with open("/proc/%d/smaps" % pid) as f:
        for line in f:
            if line.startswith("Size:"):
                size = int(line.split()[1])
            elif line.startswith("Rss:") and size == stack_kib:
                total += int(line.split()[1])
                count += 1
    return total, count


def measure(server, home, encryption, connections):
    conf = os.path.join(home, encryption + ".conf")
    with open(conf, "w") as f:
        f.write("[global]\n\ttds version = 7.4\n\tencryption = %s\n" % encryption)
    os.environ["FREETDSCONF"] = conf
    port, password, pid = server

    def connect():
        c = pymssql.connect(server="127.0.0.1", port=port, user="sa", password=password,
                            database="master", login_timeout=30)
        cur = c.cursor()
        cur.execute("select 1")
        cur.fetchall()
        return c

    warm = [connect() for _ in range(5)]
    time.sleep(1)
    rss0, vm0, threads0 = status(pid)
    idle = [connect() for _ in range(connections)]
    time.sleep(2)
    rss1, vm1, threads1 = status(pid)
    stack_kib = int(subprocess.run(["sh", "-c", "ulimit -s"], capture_output=True, text=True).stdout)
    stacks, count = stack_rss(pid, stack_kib)
    print("encryption=%-8s %d idle connections: resident %.1f KiB each, virtual %.0f KiB each, "
          "threads %d -> %d, thread stacks resident %.1f KiB each"
          % (encryption, connections, (rss1 - rss0) / connections, (vm1 - vm0) / connections,
             threads0, threads1, stacks / max(count, 1)))
    for c in warm + idle:
        c.close()


def start_server(build, home):
    port = free_port()
    with open(os.path.join(home, "QMXCWSrv.ini"), "w") as f:
        f.write("[ServerInfo]\r\nServerPort=%d\r\n[TdsServer]\r\nPort=%d\r\n" % (free_port(), port))
    process = subprocess.Popen([os.path.join(build, "bin", "qmxcwsrvd"), "--home", home],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    for line in process.stdout:
        if "TDS" in line:
            break
    with open(os.path.join(home, "QMXCMC.ini"), encoding="utf-8", errors="replace") as f:
        password = [l.split("=", 1)[1].strip() for l in f if l.startswith("SAPassword=")][0]
    return process, (port, password, process.pid)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    connections = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    for encryption in ("request", "require"):
        with tempfile.TemporaryDirectory() as home:
            process, server = start_server(build, home)
            try:
                measure(server, home, encryption, connections)
            finally:
                process.terminate()
                process.wait(timeout=30)


if __name__ == "__main__":
    main()
