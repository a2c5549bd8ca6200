"""Crash injection for the console operations; see crash_inject.sh for what it does and how to run it.

Standard library only (Debian's python3). The program directory of every trial lives at one path,
because the engine's catalog keeps absolute file names: the template is built there once, saved
aside, and copied back before each trial.
"""

import argparse
import collections
import hashlib
import os
import random
import re
import shutil
import signal
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

SA_PASSWORD = "Crash-sa-1"
ADMIN_PASSWORD = "crash-admin"
OPS = ["backup", "restore-new", "restore-over", "create", "copy", "attach", "rename", "purge"]
# The account sets of the template: code -> (name, goods rows, traders rows).
SETS = {"Big1": ("大账套一", 100000, 20000), "Big2": ("大账套二", 60000, 10000),
        "Big3": ("大账套三", 40000, 5000)}
KILL_SYSCALLS = ["write", "pwrite64", "fsync", "fdatasync", "rename", "renameat", "renameat2",
                 "link", "linkat", "unlink", "unlinkat", "ftruncate"]
SQLITE_COMPANIONS = ("-wal", "-shm", "-journal")


# ------------------------------------------------------------------------------ engine files

_FOLD = bytes.maketrans(b"ABCDEFGHIJKLMNOPQRSTUVWXYZ", b"abcdefghijklmnopqrstuvwxyz")


def _against_blanks(rest):
    rest = rest.lstrip(b" ")
    return 0 if not rest else (-1 if rest[0] < 0x20 else 1)


def instance_collation(a, b):
    """The engine's NOCASE: ASCII letters folded, the shorter text padded with blanks."""
    x = a.encode("utf-8", "surrogatepass").translate(_FOLD)
    y = b.encode("utf-8", "surrogatepass").translate(_FOLD)
    n = min(len(x), len(y))
    if x[:n] != y[:n]:
        return -1 if x[:n] < y[:n] else 1
    if len(x) > n:
        return _against_blanks(x[n:])
    if len(y) > n:
        return -_against_blanks(y[n:])
    return 0


def open_db(path):
    if not os.path.isfile(path):
        raise FileNotFoundError(path)
    con = sqlite3.connect(path, timeout=10)
    con.create_collation("NOCASE", instance_collation)
    return con


# Answers for database files as the template holds them: a trial starts from copies that keep
# the template's modification times, and most files are never touched.
_CACHE = {}


def _file_key(path):
    try:
        st = os.stat(path)
    except OSError:
        return None
    if any(os.path.exists(path + s) for s in SQLITE_COMPANIONS):
        return None
    return (os.path.basename(path), st.st_size, st.st_mtime_ns)


def cached(kind, path, compute):
    key = _file_key(path)
    if key is None:
        return compute(path)
    if (kind, key) not in _CACHE:
        _CACHE[(kind, key)] = compute(path)
    return _CACHE[(kind, key)]


def integrity(path):
    return cached("integrity", path, integrity_now)


def fingerprint(path):
    try:
        return cached("fingerprint", path, fingerprint_now)
    except Exception as e:  # noqa: BLE001 - an unreadable database has no fingerprint
        return "unreadable: %s" % e


def integrity_now(path):
    try:
        con = open_db(path)
        try:
            rows = con.execute("PRAGMA integrity_check").fetchall()
        finally:
            con.close()
    except Exception as e:  # noqa: BLE001 - any failure to open is the finding
        return "cannot open: %s" % e
    text = "; ".join(str(r[0]) for r in rows)
    return None if text == "ok" else text[:200]


def fingerprint_now(path):
    """Rows per table and the account set's options: enough to tell old, new and half-made."""
    con = open_db(path)
    try:
        tables = [r[0] for r in con.execute(
            "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
            "ORDER BY name")]
        counts = tuple((t, con.execute('SELECT count(*) FROM "%s"' % t).fetchone()[0])
                       for t in tables)
        options = ()
        if "T_Options" in tables:
            options = tuple(con.execute(
                "SELECT Name, TxtValue FROM T_Options WHERE Name <> 'LastBackupDate' "
                "ORDER BY Name").fetchall())
    finally:
        con.close()
    return hashlib.sha1(repr((counts, options)).encode()).hexdigest()[:12]


def account_set_name(path):
    con = open_db(path)
    try:
        row = con.execute("SELECT TxtValue FROM T_Options WHERE Name='AccSetName'").fetchone()
    finally:
        con.close()
    return row[0] if row else None


class State:
    """What a program directory holds, read from its files."""

    def __init__(self, home):
        self.home = home
        data = os.path.join(home, "Data")
        self.catalog = {}
        con = open_db(os.path.join(data, "master.mdf"))
        try:
            for name, mdf, ldf in con.execute(
                    "SELECT name, FileName, LogFileName FROM sysdatabases"):
                self.catalog[name.lower()] = (name, mdf, ldf)
        finally:
            con.close()
        self.acclist = []
        con = open_db(os.path.join(data, "QMXSMAccList.mdf"))
        try:
            self.acclist = con.execute(
                "SELECT KeyID, DBName, AccName, DelFlag FROM AccList ORDER BY KeyID").fetchall()
        finally:
            con.close()
        self.files = set()
        for sub in ("Data", "Backup", "Temp"):
            folder = os.path.join(home, sub)
            if os.path.isdir(folder):
                self.files.update(os.path.join(sub, f) for f in os.listdir(folder))

    def row(self, code):
        rows = [r for r in self.acclist if r[1].lower() == code.lower()]
        return rows[0] if rows else None

    def listed(self, code):
        r = self.row(code)
        return r is not None and r[3] == 0

    def db(self, code):
        return self.catalog.get(("QMXSM_" + code).lower())

    def db_file(self, code):
        entry = self.db(code)
        return entry[1] if entry else None


# ------------------------------------------------------------------------------ programs

class Programs:
    def __init__(self, build, home):
        self.server = os.path.join(build, "bin", "QMXCWSrv")
        self.sql = os.path.join(build, "bin", "qmxsql")
        for p in (self.server, self.sql):
            if not os.access(p, os.X_OK):
                sys.exit("missing %s: build the targets QMXCWSrv, qmxsql and shipped_databases" % p)
        self.home = home
        self.env = dict(os.environ, QMXCWSRV_ADMIN_PASSWORD=ADMIN_PASSWORD)
        for name in ("QMXCWSRV_SA_PASSWORD", "QMXCWSRV_SA_PASSWORD_FILE", "DISPLAY",
                     "WAYLAND_DISPLAY"):
            self.env.pop(name, None)

    def accounts_command(self, args):
        return [self.server, "accounts", "--home", self.home] + list(args)

    def accounts(self, args, timeout=600):
        return run(self.accounts_command(args), self.env, timeout)

    def sql_batch(self, data_dir, batch, database=None):
        cmd = [self.sql, "--data", data_dir, "-P", SA_PASSWORD]
        if database:
            cmd += ["-d", database]
        return run(cmd + ["-Q", batch], self.env, 600)


def run(cmd, env, timeout):
    p = subprocess.run(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                       stderr=subprocess.PIPE, timeout=timeout)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def must(result, what):
    rc, out, err = result
    if rc != 0:
        sys.exit("%s failed (%d): %s%s" % (what, rc, out, err))
    return out


# ------------------------------------------------------------------------------ template

def fill_account_set(mdf, goods, traders, seed):
    rnd = random.Random(seed)
    con = open_db(mdf)
    try:
        base = con.execute("SELECT coalesce(max(KeyID), 0) FROM T_Goods").fetchone()[0]
        con.executemany(
            "INSERT INTO T_Goods (KeyID, Code, Name, HelpCode, Spec, Unit, TaxRate, InPrice, "
            "SalePrice, Remark) VALUES (?, ?, ?, ?, ?, ?, 17, ?, ?, ?)",
            ((base + i, "G%07d" % i, "商品%07d 规格型号说明" % i, "SP%d" % i,
              "%dx%d mm" % (rnd.randint(1, 999), rnd.randint(1, 999)), "件",
              rnd.randint(1, 100000) / 100, rnd.randint(1, 100000) / 100,
              "备注 " + "x" * rnd.randint(10, 60)) for i in range(1, goods + 1)))
        base = con.execute("SELECT coalesce(max(KeyID), 0) FROM T_Trader").fetchone()[0]
        con.executemany(
            "INSERT INTO T_Trader (KeyID, Code, Name, Linkman, Tel, Address) "
            "VALUES (?, ?, ?, ?, ?, ?)",
            ((base + i, "T%06d" % i, "往来单位%06d 有限公司" % i, "联系人%d" % i,
              "0571-%08d" % rnd.randint(0, 99999999), "地址 " + "y" * rnd.randint(10, 80))
             for i in range(1, traders + 1)))
        con.commit()
        con.execute("PRAGMA wal_checkpoint(TRUNCATE)")
    finally:
        con.close()


def provision(progs, home):
    os.makedirs(home)
    with open(os.path.join(home, "QMXCWSrv.ini"), "w") as f:
        f.write("[ServerInfo]\nServerPort=%d\n" % random.randint(20000, 60000))
    must(run([progs.sql, "--data", os.path.join(home, "Data"), "--init", "-P", SA_PASSWORD],
             progs.env, 60), "qmxsql --init")
    env = dict(progs.env, QMXCWSRV_SA_PASSWORD=SA_PASSWORD)
    server = subprocess.Popen([progs.server, "--headless", "--home", home], env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    # The first line tells that the start-up (and with it the provisioning) is over.
    server.stdout.readline()
    if server.poll() is None:
        server.send_signal(signal.SIGTERM)
    server.wait(timeout=60)
    if not os.path.isfile(os.path.join(home, "Data", "QMXSMAccList.mdf")):
        sys.exit("the server did not provision %s" % home)


def make_template(progs, home, saved):
    print("building the template program directory ...", flush=True)
    provision(progs, home)
    for i, (code, (name, goods, traders)) in enumerate(SETS.items()):
        must(progs.accounts(["create", "--code", code, "--name", name, "--corp-name",
                             name + "公司"]), "create " + code)
        fill_account_set(os.path.join(home, "Data", "QMXSM_%s.mdf" % code), goods, traders, i)
    backup = os.path.join(home, "Backup")
    os.makedirs(backup, exist_ok=True)
    for code in ("Big1", "Big2"):
        must(progs.accounts(["backup", code, os.path.join(backup, code + ".cwz")]),
             "backup " + code)
    must(progs.accounts(["delete", "Big3"]), "delete Big3")
    # An account-set database the list does not hold, for attach.
    must(progs.accounts(["restore", os.path.join(backup, "Big2.cwz"), "--code", "Att1"]),
         "restore Att1")
    must(progs.sql_batch(os.path.join(home, "Data"), "delete from AccList where DBName='Att1'",
                         "QMXSMAccList"), "unlist Att1")
    shutil.rmtree(os.path.join(home, "Temp"), ignore_errors=True)
    shutil.copytree(home, saved, symlinks=True)
    sizes = {f: os.path.getsize(os.path.join(home, "Data", f)) // (1 << 20)
             for f in os.listdir(os.path.join(home, "Data")) if f.endswith(".mdf")}
    print("template: " + ", ".join("%s %d MB" % kv for kv in sorted(sizes.items())), flush=True)


def fresh_home(home, saved):
    shutil.rmtree(home, ignore_errors=True)
    shutil.copytree(saved, home, symlinks=True)


# ------------------------------------------------------------------------------ operations

class Operation:
    """One console operation: its command, the account set it works on and the states its
    target may be in after a kill (before: as in the template; after: as a clean run leaves it)."""

    def __init__(self, name, args, target, container=None, new_name=None):
        self.name = name
        self.args = args
        self.target = target
        self.container = container  # backup: the container written (relative to the home)
        self.new_name = new_name    # rename: the name given
        self.after = None           # fingerprint of the target after a clean run
        self.after_files = set()    # files a clean run leaves

    def command(self, home):
        return [a.replace("{home}", home) for a in self.args]


def operations():
    return {
        "backup": Operation("backup", ["backup", "Big1", "{home}/Backup/Big1.cwz"], "Big1",
                            container="Backup/Big1.cwz"),
        "restore-new": Operation("restore-new",
                                 ["restore", "{home}/Backup/Big1.cwz", "--code", "R1"], "R1"),
        "restore-over": Operation("restore-over", ["restore", "{home}/Backup/Big2.cwz", "--code",
                                                   "Big1", "--overwrite"], "Big1"),
        "create": Operation("create", ["create", "--code", "N1", "--name", "新账套",
                                       "--corp-name", "新公司"], "N1"),
        "copy": Operation("copy", ["create", "--code", "C1", "--name", "复制账套", "--corp-name",
                                   "复制公司", "--copy-from", "Big1"], "C1"),
        "attach": Operation("attach", ["attach", "Att1"], "Att1"),
        "rename": Operation("rename", ["rename", "Big1", "改名账套"], "Big1", new_name="改名账套"),
        "purge": Operation("purge", ["purge", "Big3"], "Big3"),
    }


class Template:
    """What the template holds, for comparison after each trial."""

    def __init__(self, home):
        self.state = State(home)
        self.fingerprints = {}
        for _, (name, mdf, _) in self.state.catalog.items():
            if name.startswith("QMXSM_"):
                self.fingerprints[name[6:].lower()] = fingerprint(mdf)
        self.containers = {f for f in self.state.files if f.endswith(".cwz")}


# ------------------------------------------------------------------------------ checks

LEFTOVER_NOTE = "leftover files"
UNLISTED_NOTE = "unlisted database"


class Findings:
    def __init__(self):
        self.violations = []  # (kind, detail)
        self.notes = []

    def violation(self, kind, detail):
        self.violations.append((kind, detail))

    def note(self, kind, detail):
        self.notes.append((kind, detail))


def benign(path):
    base = os.path.basename(path)
    return base.endswith(SQLITE_COMPANIONS) or base.endswith(".lock")


class Checker:
    def __init__(self, progs, template, scratch):
        self.progs = progs
        self.template = template
        self.scratch = scratch  # an engine instance for test restores of containers
        self.verified = {}
        shutil.rmtree(scratch, ignore_errors=True)
        must(run([progs.sql, "--data", scratch, "--init", "-P", SA_PASSWORD], progs.env, 60),
             "qmxsql --init (scratch)")

    def verify_container(self, path):
        """None when the container unpacks, restores and passes the integrity check, else why;
        with the fingerprint of what it holds. Answers are kept by the container's content."""
        with open(path, "rb") as f:
            key = hashlib.sha1(f.read()).hexdigest()
        if key not in self.verified:
            self.verified[key] = self.verify_container_now(path)
        return self.verified[key]

    def verify_container_now(self, path):
        unpacked = os.path.join(self.scratch, "unpacked.bak")
        if os.path.exists(unpacked):
            os.remove(unpacked)
        rc, out, err = run([self.progs.server, "container", "unpack", path, unpacked],
                           self.progs.env, 600)
        if rc != 0:
            return "does not unpack: " + (err or out).strip()[:160], None
        rc, out, err = self.progs.sql_batch(
            self.scratch, "restore filelistonly from disk='%s'" % unpacked)
        if rc != 0:
            return "no backup inside: " + err.strip()[:160], None
        logical = [line.split("\t")[0] for line in out.splitlines()[1:] if line.strip()]
        target = os.path.join(self.scratch, "Verify.mdf")
        rc, out, err = self.progs.sql_batch(
            self.scratch,
            "restore database Verify from disk='%s' with move '%s' to '%s', move '%s' to '%s', "
            "replace" % (unpacked, logical[0], target, logical[1],
                         os.path.join(self.scratch, "Verify_log.ldf")))
        if rc != 0:
            return "does not restore: " + err.strip()[:160], None
        problem = integrity(target)
        if problem:
            return "restored database damaged: " + problem, None
        return None, fingerprint(target)

    def common(self, state, op, found, phase):
        t = self.template
        target = op.target.lower()
        # The engine's catalog against the files.
        for key, (name, mdf, ldf) in state.catalog.items():
            if not os.path.isfile(mdf):
                found.violation("catalog row without file", "%s: %s" % (name, mdf))
                continue
            if not os.path.exists(ldf):
                found.violation("catalog row without log file", "%s: %s" % (name, ldf))
            problem = integrity(mdf)
            if problem:
                found.violation("integrity check fails", "%s: %s" % (name, problem))
        # AccList against the catalog.
        for key_id, code, acc_name, del_flag in state.acclist:
            if state.db(code) is None:
                if del_flag != 0 and code.lower() == target and op.name == "purge" \
                        and phase == "kill":
                    # Between the drop and the row: only a purge can take such a row (undo
                    # cannot read its password, attach does not offer it), and the retry does.
                    found.note("purge between its drop and its row", code)
                    continue
                kind = "listed without database" if del_flag == 0 else \
                    "recycled without database"
                found.violation(kind, code)
            elif del_flag == 0 and code.lower() != target:
                rc, _, err = self.progs.sql_batch(os.path.join(state.home, "Data"),
                                                  "select count(*) from T_Options",
                                                  "QMXSM_" + code)
                if rc != 0:
                    found.violation("listed does not open", "%s: %s" % (code, err.strip()[:120]))
        codes = {r[1].lower() for r in state.acclist}
        for key, (name, mdf, _) in state.catalog.items():
            if name.startswith("QMXSM_") and key[6:] not in codes \
                    and key[6:] != "att1":
                found.note(UNLISTED_NOTE, name)
        # Account sets the operation does not work on stay as they were.
        for row in t.state.acclist:
            code = row[1].lower()
            if code == target:
                continue
            now = state.row(row[1])
            if now is None or state.db(row[1]) is None:
                found.violation("account set lost", row[1])
            elif now != row:
                found.violation("account-list row changed", "%s: %s" % (row, now))
            elif os.path.isfile(state.db_file(row[1])) \
                    and fingerprint(state.db_file(row[1])) != t.fingerprints[code]:
                found.violation("account set changed", row[1])
        # Containers: every one under its final name is whole; none of the template's is gone.
        for f in sorted(state.files):
            if f.endswith(".cwz"):
                problem, _ = self.verify_container(os.path.join(state.home, f))
                if problem:
                    found.violation("bad container under its final name", "%s: %s" % (f, problem))
        for f in t.containers:
            if f not in state.files:
                found.violation("container lost", f)
        # Files neither the template nor a clean run has.
        extra = sorted(f for f in state.files - t.state.files - op.after_files if not benign(f))
        if extra:
            found.note(LEFTOVER_NOTE if phase == "kill" else LEFTOVER_NOTE + " after retry",
                       ", ".join(extra))

    def target_state(self, state, op):
        """'before', 'after', 'unlisted ...' or a description of something else."""
        t = self.template
        code = op.target
        row, mdf = state.row(code), state.db_file(code)
        have = mdf is not None and os.path.isfile(mdf)
        fp = fingerprint(mdf) if have and not integrity(mdf) else None
        before_row, before_fp = t.state.row(code), t.fingerprints.get(code.lower())
        content = "missing" if not have else ("damaged" if fp is None else
                                              "old" if fp == before_fp else
                                              "new" if fp == op.after else "other")
        if op.name == "backup":
            # The account set stays as it was; the container is checked apart.
            return "after" if row == before_row and fp == before_fp else "changed: " + content
        if op.name == "rename":
            name_now = account_set_name(mdf) if fp else None
            if row and row[2] == op.new_name and name_now == op.new_name:
                return "after"
            if row == before_row and fp == before_fp:
                return "before"
            return "split: list says %s, account set says %s" % (row[2] if row else None,
                                                                 name_now)
        if op.name == "restore-over":
            if row != before_row:
                return "row changed: %s" % (row,)
            return {"old": "before", "new": "after"}.get(content, content)
        if op.name == "attach":
            if content != "old":
                return "database " + content
            return "after" if row and row[3] == 0 else "before" if row is None else str(row)
        if op.name == "purge":
            if row == before_row and content == "old":
                return "before"
            if row is None and not have:
                return "after"
            if row is None:
                return "unlisted " + content
            return "row without database" if not have else "row, database " + content
        # restore-new, create, copy: a new account set.
        if row is None and not have:
            return "before"
        if row is not None and row[3] == 0 and content == "new":
            return "after"
        if row is None:
            return "unlisted " + ("whole" if content == "new" else "partial")
        return "listed, database " + content

    def judge_target(self, state, op, found, phase):
        where = self.target_state(state, op)
        if where in ("before", "after"):
            return where
        if where.startswith("unlisted"):
            if phase == "kill":
                found.note(UNLISTED_NOTE, "%s (%s)" % (op.target, where))
            else:
                found.violation("unlisted after retry", "%s (%s)" % (op.target, where))
            return where
        if where.startswith("split"):
            # The list and the account set are two files with no transaction across them: a
            # rename cut short between them leaves two names until it is repeated. Nothing is
            # lost, so it is told apart from the violations.
            if phase == "kill":
                found.note("names differ between list and account set", where)
            else:
                found.violation("names differ after retry", where)
            return where
        if op.name == "restore-over":
            found.violation("old account set not intact", where)
        elif op.name == "purge" and state.row(op.target) and state.db(op.target) is None:
            pass  # counted by the common check as recycled without database
        else:
            found.violation("half-done account set", where)
        return where


# ------------------------------------------------------------------------------ trials

class Timing:
    def __init__(self, startup, duration):
        self.startup = startup
        self.duration = duration


def clean_run(progs, home, saved, op):
    fresh_home(home, saved)
    start = time.monotonic()
    rc, out, err = progs.accounts(op.command(home))
    elapsed = time.monotonic() - start
    if rc != 0:
        sys.exit("clean run of %s failed (%d): %s%s" % (op.name, rc, out, err))
    return elapsed


def measure(progs, home, saved, op, template):
    runs = []
    for _ in range(3):
        runs.append(clean_run(progs, home, saved, op))
    state = State(home)
    mdf = state.db_file(op.target)
    op.after = fingerprint(mdf) if mdf and os.path.isfile(mdf) else None
    op.after_files = {f for f in state.files - template.state.files}
    # Start-up: the same kind of command refused once the list is read.
    fresh_home(home, saved)
    starts = []
    for _ in range(3):
        start = time.monotonic()
        progs.accounts(["rename", "__none__", "x"])
        starts.append(time.monotonic() - start)
    return Timing(statistics.median(starts), statistics.median(runs))


def syscall_counts(progs, home, saved, op):
    fresh_home(home, saved)
    out = os.path.join(home, "..", "strace-count.txt")
    subprocess.run(["strace", "-f", "-c", "-o", out, "-e", "trace=" + ",".join(KILL_SYSCALLS)]
                   + progs.accounts_command(op.command(home)), env=progs.env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=False)
    counts = {}
    with open(out) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 5 and parts[-1] in KILL_SYSCALLS and parts[3].isdigit():
                counts[parts[-1]] = int(parts[3])
    return counts


def start_killed(progs, home, op, rnd, timing, mode, counts):
    """Runs the operation and kills it; answers (killed, landed inside, detail)."""
    cmd = progs.accounts_command(op.command(home))
    if mode == "syscall":
        names = sorted(counts)
        call = rnd.choices(names, weights=[counts[n] for n in names])[0]
        when = rnd.randint(1, counts[call])
        p = subprocess.run(["strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                            "-e", "inject=%s:signal=KILL:when=%d" % (call, when)] + cmd,
                           env=progs.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
        killed = p.returncode in (-signal.SIGKILL, 128 + signal.SIGKILL)
        return killed, killed, "%s #%d" % (call, when)
    low, high = 0.7 * timing.startup, 1.02 * timing.duration
    delay = rnd.uniform(low, max(high, low + 0.01))
    p = subprocess.Popen(cmd, env=progs.env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(delay)
    killed = p.poll() is None
    if killed:
        p.send_signal(signal.SIGKILL)
    p.wait()
    return killed, killed and delay >= timing.startup, "%.3f s" % delay


def retry(progs, home, op, state):
    """Runs the operation again where the killed run had not finished it; None when it worked."""
    where_done = {
        "restore-new": state.listed("R1"),
        "create": state.listed("N1"),
        "copy": state.listed("C1"),
        "attach": state.listed("Att1"),
        "purge": state.row("Big3") is None and state.db("Big3") is None,
    }
    if where_done.get(op.name, False):
        return None
    # A lock file a kill left without its holder's name counts as held for its first seconds
    # (its maker may be about to write into it): a retry comes later than that.
    lock = os.path.join(home, "QMXCWSrv.lock")
    if os.path.exists(lock):
        time.sleep(max(0.0, os.path.getmtime(lock) + 2.5 - time.time()))
    rc, out, err = progs.accounts(op.command(home))
    if rc != 0:
        return "exit %d: %s" % (rc, (err or out).strip().splitlines()[-1][:160] if (err or out)
                                 .strip() else "")
    return None


def trial(progs, checker, home, saved, op, rnd, timing, mode, counts, verbose):
    fresh_home(home, saved)
    killed, inside, how = start_killed(progs, home, op, rnd, timing, mode, counts)
    found = Findings()
    state = State(home)
    checker.common(state, op, found, "kill")
    where = checker.judge_target(state, op, found, "kill")
    # A kill before the measured start-up that still changed something was inside too.
    inside = inside or (killed and where != "before")
    problem = retry(progs, home, op, state)
    if problem:
        found.violation("retry fails", problem)
    elif op.container:
        path = os.path.join(home, op.container)
        made, content = checker.verify_container(path) if os.path.exists(path) else ("missing",
                                                                                     None)
        if made or content != checker.template.fingerprints[op.target.lower()]:
            found.violation("retry leaves the operation undone", "%s: %s" % (op.container,
                                                                             made or "other"))
    if not problem:
        after = State(home)
        checker.common(after, op, found, "retry")
        if checker.judge_target(after, op, found, "retry") != "after":
            found.violation("retry leaves the operation undone", checker.target_state(after, op))
    if verbose or found.violations:
        print("  %-12s %-16s killed=%-5s inside=%-5s target=%s%s" % (
            op.name, how, killed, inside, where,
            "".join("\n      VIOLATION %s: %s" % v for v in found.violations)
            + "".join("\n      note %s: %s" % n for n in found.notes if verbose)), flush=True)
    return killed, inside, found


def print_table(results):
    kinds = sorted({k for r in results.values() for k in r["violations"]})
    notes = sorted({k for r in results.values() for k in r["notes"]})
    print("\n%-13s %6s %6s %6s  %s" % ("operation", "trials", "killed", "inside", "violations"))
    for name, r in results.items():
        v = ", ".join("%s: %d" % (k, r["violations"][k]) for k in kinds if r["violations"][k])
        print("%-13s %6d %6d %6d  %s" % (name, r["trials"], r["killed"], r["inside"], v or "none"))
    if notes:
        print("\nnotes (trials with): ")
        for name, r in results.items():
            n = ", ".join("%s: %d" % (k, r["notes"][k]) for k in notes if r["notes"][k])
            if n:
                print("%-13s %s" % (name, n))


def main():
    parser = argparse.ArgumentParser(description="Crash injection for the console operations.")
    parser.add_argument("--trials", type=int, default=50)
    parser.add_argument("--op", action="append", choices=OPS)
    parser.add_argument("--build", default="build")
    parser.add_argument("--work")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--mode", choices=["time", "syscall"], default="time")
    parser.add_argument("--keep", action="store_true")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    if args.mode == "syscall" and not shutil.which("strace"):
        sys.exit("--mode syscall needs strace")
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rnd = random.Random(seed)
    work = os.path.abspath(args.work or tempfile.mkdtemp(prefix="crash-inject-"))
    os.makedirs(work, exist_ok=True)
    home, saved = os.path.join(work, "home"), os.path.join(work, "template")
    progs = Programs(os.path.abspath(args.build), home)
    print("seed %d, work %s, mode %s" % (seed, work, args.mode), flush=True)
    if not os.path.isdir(saved):
        shutil.rmtree(home, ignore_errors=True)
        make_template(progs, home, saved)
    fresh_home(home, saved)
    template = Template(home)
    checker = Checker(progs, template, os.path.join(work, "scratch"))
    all_ops = operations()
    results = collections.OrderedDict()
    try:
        for name in args.op or OPS:
            op = all_ops[name]
            timing = measure(progs, home, saved, op, template)
            counts = syscall_counts(progs, home, saved, op) if args.mode == "syscall" else {}
            print("%s: start-up %.3f s, whole run %.3f s%s" % (
                name, timing.startup, timing.duration,
                (", syscalls " + str(counts)) if counts else ""), flush=True)
            r = {"trials": 0, "killed": 0, "inside": 0,
                 "violations": collections.Counter(), "notes": collections.Counter()}
            for _ in range(args.trials):
                killed, inside, found = trial(progs, checker, home, saved, op, rnd, timing,
                                              args.mode, counts, args.verbose)
                r["trials"] += 1
                r["killed"] += killed
                r["inside"] += inside
                r["violations"].update({k for k, _ in found.violations})
                r["notes"].update({k for k, _ in found.notes})
            results[name] = r
    finally:
        print_table(results)
        if not args.keep and not args.work:
            shutil.rmtree(work, ignore_errors=True)
    return 1 if any(sum(r["violations"].values()) for r in results.values()) else 0


if __name__ == "__main__":
    sys.exit(main())
