#!/usr/bin/env python3
"""Fails the host services of koz_faults call by call over a fixed run.

Each fixed run searches a small tree with a contents filter and a log at
action code 31 or 32, places every hit in a caller's variable (/E) or runs a
command for it (/X). A run without faults counts the calls of every service;
then, for each service and mode, the Nth call is failed for N = 1, 2, ...
until the fault no longer fires, and every run is checked:

  exit code   find first/next, open and read at /L31, the log's writes and
              the block write-back are passed over: 0. Open and read at /L32
              stop the run with the injected DOS error as exit code, and so
              do a log that cannot be created, a start directory that cannot
              be read and a failed write of standard output. A command that
              cannot be started ends a run that went on with 14.
  directory   a find that fails is named by a screen warning and a log line.
  log         CR LF lines only. When the run stops early or the log's own
              write fails, the log is a prefix of the fault-free log: what
              was written before the fault, nothing after a gap. A failed
              log write at call N keeps exactly what the N-1 writes before
              it put down (the logs grow with N, the first is empty).
  output      a failed write to standard output leaves a prefix of the
              fault-free output, in whole lines.
  block       the caller's block file keeps its size and is the old block or
              a new one, whole: the old entries and HIT set to one of the hit
              lines; a write-back failed from call N on leaves the block of
              the N-1 write-backs before it. Nothing is left beside it. A
              change whose write-back failed is not carried by the next one
              (the hit's variable, then the count's).
  descriptors none open at exit beyond the standard ones.
  terminal    runs under a pseudo-terminal leave its mode as it was.

The last run of each loop, where the fault no longer fires, must give exactly
the fault-free results.

    run_faults.py --koz build/koz_faults [-v]
"""
import argparse
import concurrent.futures
import fcntl
import os
import pty
import select
import shutil
import subprocess
import sys
import tempfile
import termios
from pathlib import Path

ORIGINAL_BLOCK_ENTRIES = [b"PATH=Z:\\", b"COMSPEC=Z:\\COMMAND.COM", b"NOTE=kept"]
BLOCK_SIZE = 1024

# The fixed runs: name, command tail, the services failed in it.
ALL_SERVICES = ["find_first", "find_next", "open", "read", "log_create", "log_write", "output_write",
                "execute", "env_commit"]
WITHOUT_COMMANDS = [s for s in ALL_SERVICES if s != "execute"]
WITHOUT_OUTPUT = [s for s in ALL_SERVICES if s not in ("output_write", "env_commit")]
RUNS = {
    "env": ("N*.TXT /T1 /C=todo /L31=D:\\KOZ.LOG /E=HIT /O0", WITHOUT_COMMANDS),
    "exec": ("N*.TXT /T1 /C=todo /L31=D:\\KOZ.LOG /X=\"echo ~\" /O0", WITHOUT_OUTPUT),
    "list": ("*.TXT /T1 /C=todo /L31=D:\\KOZ.LOG /O0", ["output_write", "log_write"]),
    "halt": ("*.TXT /T1 /C=todo /L32=D:\\KOZ.LOG /O0", ["open", "read"]),
}
# Runs of a next loop and of stop mode first, whose variable cannot be written
# back (checked apart, by check_unwritten_block): stop mode next must end with
# its own exit code and say why, stop mode first warns and ends with 0.
STEP_RUNS = {
    "next": "N*.TXT /T1 /C=todo /L31=D:\\KOZ.LOG /E=HIT /O0 /S1",
    "first": "N*.TXT /T1 /C=todo /L31=D:\\KOZ.LOG /E=HIT /O0 /S0",
    "count": "N*.TXT /T1 /C=todo /L31=D:\\KOZ.LOG /E=HIT /I=COUNT /O0 /S0",
}
EXIT_NEXT_NOT_PLACED = 98
# The DOS error each service is failed with.
ERRORS = {"find_first": 5, "find_next": 31, "open": 5, "read": 30, "log_create": 3, "log_write": 29,
          "output_write": 29, "execute": 8, "env_commit": 39}
MODES = {"once": ALL_SERVICES, "sticky": ALL_SERVICES, "short": ["log_write", "output_write"]}


EXIT_PART_UNDONE = 14
# The find first calls of a run: the log's own entry (the settings), then the
# start directory of the walk, then its subdirectories.
START_FIND_FIRST = 2


def expected_exit(run, service, error, mode, n):
    if service == "log_create":
        return error
    if run == "halt" and service in ("open", "read"):
        return error
    # A start directory that cannot be read at all: nothing was searched.
    if service == "find_first" and (n == START_FIND_FIRST or (mode == "sticky" and n < START_FIND_FIRST)):
        return error
    # Standard output that cannot be written ends the run with the error.
    if service == "output_write":
        return error
    # A hit whose command could not be started: the search went on.
    if service == "execute":
        return EXIT_PART_UNDONE
    return 0


def make_tree(root: Path):
    """Enough directories for a log of several buffers, enough hits for
    several writes of standard output, a few notes for the commands."""
    work = root / "WORK"
    for d in range(10):
        for s in range(4):
            sub = work / f"D{d}" / f"S{s}"
            sub.mkdir(parents=True)
            (sub / "DATA.DAT").write_bytes(b"todo, but not a text\r\n")
            (sub / "HIT.TXT").write_bytes(b"a todo\r\n")
            if (d + s) % 5 == 0:
                (sub / "NOTE.TXT").write_bytes(b"some todo here\r\n")
            if (d + s) % 4 == 1:
                (sub / "PLAIN.TXT").write_bytes(b"nothing to see\r\n")
    (work / "TOP.TXT").write_bytes(b"todo first\r\n" * 2000)  # read in several blocks
    (work / "LAST.TXT").write_bytes(b"x" * 9000 + b"todo")


def block_bytes(entries):
    data = b"".join(e + b"\0" for e in entries) + b"\0"
    return data + bytes(BLOCK_SIZE - len(data))


def block_with_hit(value):
    if value is None:
        return block_bytes(ORIGINAL_BLOCK_ENTRIES)
    return block_bytes(ORIGINAL_BLOCK_ENTRIES + [b"HIT=" + value])


class Outcome:
    def __init__(self, code, stdout, log, block, leftovers, report):
        self.code, self.stdout, self.log, self.block = code, stdout, log, block
        self.leftovers, self.report = leftovers, report

    def calls(self):
        for line in self.report:
            if line.startswith("calls "):
                return {k: int(v) for k, v in (f.split("=") for f in line.split()[1:])}
        return {}

    def fired(self):
        return [line for line in self.report if line.startswith("fired ")]


def run_once(koz, tree, run, fault=None, terminal=None, start=None):
    """One run of RUNS[run] (or STEP_RUNS[run]) with HIT=start in the block
    (absent when None); the screen (standard error) is kept in o.screen."""
    scratch = Path(tempfile.mkdtemp(prefix="kozfault-", dir=tree.parent))
    try:
        block = scratch / "BLOCK"
        block.write_bytes(block_with_hit(start))
        report = scratch.parent / (scratch.name + ".report")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LANG": "C", "COMSPEC": "/bin/sh",
               "KOZ_DRIVE_C": str(tree), "KOZ_DRIVE_D": str(scratch), "KOZ_ENV_BLOCK": str(block),
               "KOZ_FAULT_REPORT": str(report)}
        if fault:
            env["KOZ_FAULT"] = fault
        argv = [str(koz)] + (RUNS[run][0] if run in RUNS else STEP_RUNS[run]).split(" ")
        screen = b""
        if terminal is None:
            out = scratch.parent / (scratch.name + ".out")
            err = scratch.parent / (scratch.name + ".err")
            with open(out, "wb") as stdout, open(err, "wb") as stderr:
                code = subprocess.run(argv, cwd=tree / "WORK", env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                                      stderr=stderr, timeout=60).returncode
            stdout_bytes = out.read_bytes()
            screen = err.read_bytes()
            out.unlink()
            err.unlink()
        else:
            code = terminal(argv, tree / "WORK", env)
            stdout_bytes = b""
        log = (scratch / "KOZ.LOG").read_bytes() if (scratch / "KOZ.LOG").exists() else None
        leftovers = sorted(p.name for p in scratch.iterdir() if p.name not in ("BLOCK", "KOZ.LOG"))
        lines = report.read_text().splitlines() if report.exists() else []
        if report.exists():
            report.unlink()
        o = Outcome(code, stdout_bytes, log, block.read_bytes(), leftovers, lines)
        o.screen = screen
        return o
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def crlf_lines(data):
    if not data:
        return True
    return data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n") == data.count(b"\r")


def check(run, service, mode, n, o, clean, hits, problems):
    """Appends what is wrong with outcome o of the fault at call n."""
    where = f"{run} {service}:{n}:{ERRORS[service]}:{mode}"

    def fail(what):
        problems.append(f"{where}: {what}")

    if not any(line.startswith("exit ") for line in o.report):
        fail(f"the run did not end through dos_terminate (exit status {o.code})")
        return
    open_fds = [line for line in o.report if line.startswith("open-fd ")]
    if open_fds:
        fail("descriptors left open: " + "; ".join(open_fds))
    if o.leftovers:
        fail(f"files left beside the block: {o.leftovers}")
    fired = bool(o.fired())
    if not fired:
        if (o.code, o.stdout, o.log, o.block) != (clean.code, clean.stdout, clean.log, clean.block):
            fail("no fault fired, yet the results differ from the fault-free run")
        return
    error = ERRORS[service]
    want = expected_exit(run, service, error, mode, n)
    if o.code != want:
        fail(f"exit code {o.code}, expected {want}")
    log = o.log
    if service in ("find_first", "find_next") and not (service == "find_first" and n == 1 and mode == "once"):
        # A directory that cannot be read is named on the screen and in the log.
        line = b"Error - Procedure: recurs_dir_search  Code: %d \"Cannot read directory: " % error
        if not log or line not in log:
            fail("the log has no line for the directory that could not be read")
        if b"Warning: cannot read directory " not in o.screen:
            fail("no warning names the directory that could not be read")
        log = None  # what follows such a fault is not in the fault-free log
    if service == "output_write" and log is not None:
        # The warning is the log's last line, after what was written before.
        warning = b"Warning: cannot write standard output (DOS error %d)\r\n" % error
        if not log.endswith(warning):
            fail("the log does not end with the warning for standard output")
        else:
            log = log[:-len(warning)]
    if service == "execute":
        log = None  # the search went on: its log holds the commands' results
    if service == "log_create":
        if o.log:
            fail("a log that could not be created holds text")
    elif o.log is None:
        fail("no log file")
    elif not crlf_lines(o.log):
        fail("the log is not made of CR LF lines")
    elif log is not None and (service == "log_write" or o.code != 0) and not clean.log.startswith(log):
        fail("the log is not a prefix of the fault-free log")
    if service == "output_write" and not (clean.stdout.startswith(o.stdout) and
                                          (not o.stdout or o.stdout.endswith(b"\n"))):
        fail("standard output is not a prefix of the fault-free output in whole lines")

    # The caller's block: the old one or a new one, whole.
    if "/E" not in RUNS[run][0]:
        allowed = [block_with_hit(None)]
    else:
        allowed = [block_with_hit(None)] + [block_with_hit(h) for h in hits]
    if o.block not in allowed:
        fail("the caller's block is neither the old one nor a whole new one")
    elif service == "env_commit" and run == "env":
        if mode == "sticky":
            want = block_with_hit(hits[n - 2] if n >= 2 else None)
        else:
            kept = hits[-1] if n < len(hits) else (hits[-2] if len(hits) >= 2 else None)
            want = block_with_hit(kept)
        if o.block != want:
            fail("the block is not the one the write-backs before the fault made")


def check_unwritten_block(koz, tree, hits, problems):
    """A block that cannot be written back (every write-back fails): stop mode
    next ends with its own exit code, the warning names the cause and the block
    is the old one; stop mode first warns and ends with 0. Without the fault the
    next loop places the hit after the first."""
    warning = b"Warning: cannot set variable HIT, the caller's environment cannot be written (DOS error 39)"
    o = run_once(koz, tree, "next", start=hits[0])
    if o.code != 0 or o.block != block_with_hit(hits[1]):
        problems.append(f"next: the fault-free step does not place the second hit (exit {o.code})")
    for run, code in (("next", EXIT_NEXT_NOT_PLACED), ("first", 0)):
        o = run_once(koz, tree, run, "env_commit:1:39:sticky", start=hits[0])
        if o.code != code:
            problems.append(f"{run}: a block that cannot be written gives exit code {o.code}, expected {code}")
        if warning not in o.screen:
            problems.append(f"{run}: no warning that names the unwritable block: {o.screen[-300:]!r}")
        if b"no room" in o.screen:
            problems.append(f"{run}: the warning speaks of room where the block could not be written")
        if o.block != block_with_hit(hits[0]):
            problems.append(f"{run}: the block is not the old one")
        if o.leftovers:
            problems.append(f"{run}: files left beside the block: {o.leftovers}")


def check_taken_back_change(koz, tree, hits, problems):
    """Two variables set in one run, the hit's and then the count's: when
    either write-back fails, the block holds the other alone, never the one
    reported as not placed."""
    hit, count = b"HIT=" + hits[0], b"COUNT=1"
    for fault, entries in ((None, [hit, count]), ("env_commit:1:39", [count]), ("env_commit:2:39", [hit])):
        o = run_once(koz, tree, "count", fault)
        if o.code != 0:
            problems.append(f"count {fault}: exit code {o.code}, expected 0")
        if o.block != block_bytes(ORIGINAL_BLOCK_ENTRIES + entries):
            problems.append(f"count {fault}: the block holds {o.block.rstrip(bytes(1))!r}, expected only {entries}")
        if o.leftovers:
            problems.append(f"count {fault}: files left beside the block: {o.leftovers}")


def loop(koz, tree, run, service, mode, clean, hits):
    """Fails call N = 1, 2, ... of the service until the fault no longer fires."""
    problems = []
    logs = []
    limit = 4 * max(clean.calls().get(service, 0), 1) + 4
    for n in range(1, limit + 1):
        o = run_once(koz, tree, run, f"{service}:{n}:{ERRORS[service]}:{mode}")
        check(run, service, mode, n, o, clean, hits, problems)
        if not o.fired():
            break
        logs.append(o.log or b"")
    else:
        problems.append(f"{run} {service} {mode}: the fault still fires at call {limit}")
    if service == "log_write" and logs:
        # Every write before the failed one is on disk: the logs grow with N.
        if logs[0]:
            problems.append(f"{run} log_write {mode}: the first write failed, yet the log holds text")
        for a, b in zip(logs, logs[1:]):
            if not (b.startswith(a) and len(b) > len(a)):
                problems.append(f"{run} log_write {mode}: a later fault keeps less of the log than an earlier")
                break
    return len(logs), problems


def run_under_terminal(argv, cwd, env):
    """Runs argv with a new pseudo-terminal as its controlling terminal;
    returns the exit code, after checking that the terminal's mode is as before."""
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)

    def become_session_leader():
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)

    child = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave, stdout=slave, stderr=slave,
                             preexec_fn=become_session_leader)
    while child.poll() is None:
        ready, _, _ = select.select([master], [], [], 0.1)
        if ready:
            try:
                os.read(master, 65536)
            except OSError:
                break
    code = child.wait(timeout=60)
    after = termios.tcgetattr(slave)
    os.close(slave)
    os.close(master)
    if before != after:
        raise AssertionError(f"terminal mode changed by {' '.join(argv[1:])}")
    return code


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--koz", required=True, type=Path, help="the fault-injection build of the host program")
    parser.add_argument("-j", type=int, default=os.cpu_count() or 2, help="loops at once")
    parser.add_argument("-v", action="store_true", help="name every loop")
    args = parser.parse_args()
    koz = args.koz.resolve()

    problems = []
    # In memory where there is room: the block write-back syncs its file, and
    # the runs are about what lands in the files, not about the disk.
    shm = Path("/dev/shm")
    base = Path(tempfile.mkdtemp(prefix="kozfaults-", dir=shm if os.access(shm, os.W_OK) else None))
    try:
        tree = base / "c"
        make_tree(tree)
        clean = {}
        for run in RUNS:
            o = run_once(koz, tree, run)
            calls = o.calls()
            if o.code != 0 or not o.log or not crlf_lines(o.log) or o.fired() or not calls:
                problems.append(f"{run}: the fault-free run failed (exit {o.code}, report {o.report})")
                continue
            clean[run] = o
            if args.v:
                print(f"{run}: {len(o.log)} log bytes, calls {calls}")
        # The fixed runs must meet every service they fail, the log in several writes.
        for run, o in clean.items():
            needed = {s: (3 if s == "log_write" or run == "list" else 1) for s in RUNS[run][1]}
            short = [s for s, k in needed.items() if o.calls().get(s, 0) < k]
            if short:
                problems.append(f"{run}: the fault-free run calls too few of {short}")

        if "env" in clean:
            check_unwritten_block(koz, tree, clean["env"].stdout.splitlines(), problems)
            check_taken_back_change(koz, tree, clean["env"].stdout.splitlines(), problems)

        # Under a pseudo-terminal: the fault-free runs and a halt in the middle.
        for run, fault in (("env", None), ("exec", None), ("exec", "execute:2:8:sticky"), ("halt", "read:2:30")):
            try:
                run_once(koz, tree, run, fault, terminal=run_under_terminal)
            except AssertionError as e:
                problems.append(str(e))

        jobs = []
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(args.j, 1)) as pool:
            for run, o in clean.items():
                hits = o.stdout.splitlines() if "/E" in RUNS[run][0] else []
                for service in RUNS[run][1]:
                    for mode, services in MODES.items():
                        if service in services:
                            jobs.append(((run, service, mode),
                                         pool.submit(loop, koz, tree, run, service, mode, o, hits)))
            total = 0
            for (run, service, mode), job in jobs:
                fired, found = job.result()
                total += fired
                problems.extend(found)
                if args.v:
                    print(f"{run} {service} {mode}: {fired} faults")
        for p in problems:
            print(p)
        print(f"{len(jobs)} loops, {total} faulted runs, {len(problems)} problems")
        return 1 if problems else 0
    finally:
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
