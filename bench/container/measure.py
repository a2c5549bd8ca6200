#!/usr/bin/env python3
"""Times container packing and unpacking side by side with pigz and prints one table.

usage: measure.py TOOL INPUT WORKDIR [RUNS]
Each run is a child process; its peak memory is its ru_maxrss as /usr/bin/time reports it. The best of RUNS
wall times counts (the machine is shared, so the fastest run is the least disturbed one).
"""
import hashlib
import os
import subprocess
import sys
import time
import zlib


def run(argv, stdout_path=None):
    """Runs argv under /usr/bin/time, whose own small image keeps the child's ru_maxrss honest
    (a child forked from Python would report at least Python's memory)."""
    report = os.path.join(os.path.dirname(stdout_path or argv[-1]) or ".", "time.report")
    stdout = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    start = time.perf_counter()
    status = subprocess.call(["/usr/bin/time", "-f", "%U %S %M", "-o", report] + argv, stdout=stdout)
    elapsed = time.perf_counter() - start
    if stdout_path:
        stdout.close()
    if status != 0:
        sys.exit("failed: " + " ".join(argv))
    with open(report) as f:
        user, system, rss_kb = f.read().split()[-3:]
    os.remove(report)
    return elapsed, float(user) + float(system), int(rss_kb) / 1024.0


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        while chunk := f.read(1 << 20):
            h.update(chunk)
    return h.hexdigest()


def main():
    tool, source, work = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    size = os.path.getsize(source)
    mb = size / 1e6
    cwz = os.path.join(work, "bench.cwz")
    zz = os.path.join(work, "bench.zz")
    ours_out = os.path.join(work, "ours.out")
    pigz_out = os.path.join(work, "pigz.out")

    # Ours and pigz alternate within each round, so both meet the same load on a shared machine.
    steps = [
        ("pack", "container", [tool, "pack", source, cwz, "--code", "BENCH", "--name", "bench"], cwz, None),
        ("pack", "pigz -9 -z -p 2", ["pigz", "-9", "-z", "-p", "2", "-c", source], zz, zz),
        ("unpack", "container", [tool, "unpack", cwz, ours_out], ours_out, None),
        ("unpack", "pigz -dz", ["pigz", "-dz", "-c", zz], pigz_out, pigz_out),
    ]
    results = {(step, name): [] for step, name, _, _, _ in steps}
    for _ in range(runs):
        for step, name, argv, output, stdout_path in steps:
            if os.path.exists(output):
                os.remove(output)
            results[(step, name)].append(run(argv, stdout_path=stdout_path))
    rows = []
    for step, name, _, output, _ in steps:
        fastest = min(results[(step, name)])
        peak = max(r[2] for r in results[(step, name)])
        rows.append((step, name, fastest[0], fastest[1], os.path.getsize(output), peak))

    print(f"input: {source}, {size} bytes; best of {runs} runs; MB/s of uncompressed data")
    print(f"{'step':7} {'tool':17} {'seconds':>8} {'MB/s':>8} {'cpu s':>8} {'output bytes':>14} {'peak MiB':>9}")
    for step, name, t, cpu, out, rss in rows:
        print(f"{step:7} {name:17} {t:8.2f} {mb / t:8.1f} {cpu:8.2f} {out:14d} {rss:9.1f}")
    ratio = (os.path.getsize(cwz) - 516) / os.path.getsize(zz)
    print(f"container payload / pigz output: {ratio:.5f}")

    # The payload is a standard zlib stream: pigz and Python's zlib read it.
    payload = os.path.join(work, "payload.zz")
    with open(cwz, "rb") as f, open(payload, "wb") as g:
        f.seek(516)
        while chunk := f.read(1 << 20):
            g.write(chunk)
    expected = digest(source)
    checks = {
        "container unpack": digest(ours_out) == expected,
        "pigz -dz of pigz": digest(pigz_out) == expected,
    }
    subprocess.run(["pigz", "-dz", "-c", payload], stdout=open(pigz_out, "wb"), check=True)
    checks["pigz -dz of container payload"] = digest(pigz_out) == expected
    with open(payload, "rb") as f:
        data = zlib.decompress(f.read())
    checks["python zlib of container payload"] = hashlib.sha256(data).hexdigest() == expected
    del data
    for name, ok in checks.items():
        print(f"check {name}: {'ok' if ok else 'MISMATCH'}")
    for path in (payload, pigz_out, ours_out):
        os.remove(path)
    if not all(checks.values()):
        sys.exit(1)


main()
