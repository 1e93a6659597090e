"""The result files of the benchmarks: with --record, a script's standard
output is also kept, and when the script ends it is written, exactly as
printed, to bench/results/SCRIPT-YYYY-MM-DD.txt under a header of the command
line, the date, the exit status, the commit of the sources and what is known
of the machine and the tools. A run that is skipped (exit status 77) writes no
file. Another run of the same script on the same day replaces the file.
"""
import datetime
import hashlib
import io
import os
import platform
import shlex
import subprocess
import sys
from pathlib import Path

RESULTS = Path(__file__).resolve().parent / "results"
SKIPPED = 77


class _Tee(io.TextIOBase):
    """Standard output that also keeps what it is given."""

    def __init__(self, out):
        self.out, self.kept = out, io.StringIO()

    def write(self, s):
        self.kept.write(s)
        return self.out.write(s)

    def flush(self):
        self.out.flush()


def _cpu():
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.processor() or "unknown"


def _memory():
    try:
        for line in Path("/proc/meminfo").read_text().splitlines():
            if line.startswith("MemTotal:"):
                return f"{int(line.split()[1]) / 2**20:.1f} GiB"
    except (OSError, ValueError):
        pass
    return "unknown"


def _version(argv):
    """The first line a tool writes for its version, or why there is none."""
    try:
        p = subprocess.run(argv, capture_output=True, text=True, timeout=20, stdin=subprocess.DEVNULL)
    except (OSError, subprocess.TimeoutExpired) as e:
        return f"unknown ({e.__class__.__name__})"
    lines = [x.strip() for x in (p.stdout + p.stderr).splitlines() if x.strip()]
    return lines[0] if lines else "unknown"


def _sources():
    """The commit the programs were built from, as far as the tree knows it:
    its hash, and "with changes" when the tree differs from it (the result
    files aside, which the runs themselves rewrite)."""
    top = RESULTS.parent.parent
    try:
        head = subprocess.run(["git", "-C", str(top), "rev-parse", "--short=12", "HEAD"], capture_output=True,
                              text=True, timeout=20).stdout.strip()
        changed = subprocess.run(["git", "-C", str(top), "status", "--porcelain", "--untracked-files=no", "--",
                                  ".", ":!bench/results"], capture_output=True, text=True, timeout=20).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        return "unknown"
    if not head:
        return "unknown"
    return f"commit {head}" + (" with changes" if changed else "")


def freedos_facts():
    """The FreeDOS files the run booted, named by their SHA-256 (first 16
    digits), from the --freedos folder, KOZ_FREEDOS or ../shared/freedos."""
    import freedos  # from tests/e2e, which the DOS benchmarks put on the path
    given = option("--freedos", None)
    place, why = freedos.find_system(Path(given) if given else None)
    if place is None:
        return [("FreeDOS", why)]
    sums = [f"{name} {hashlib.sha256((place / name).read_bytes()).hexdigest()[:16]}"
            for name in ("KERNEL.SYS", "COMMAND.COM")]
    return [("FreeDOS files", f"{place}: {', '.join(sums)}")]


def option(name, default):
    """The value given to an option of the command line, else default."""
    args = sys.argv[1:]
    for i, a in enumerate(args):
        if a == name and i + 1 < len(args):
            return args[i + 1]
        if a.startswith(name + "="):
            return a[len(name) + 1:]
    return default


def profile(default):
    """A facts procedure naming the profile run, and saying so when it is not
    the script's default (the one its figures are usually quoted for)."""
    def facts():
        chosen = option("--profile", default)
        return [("profile", chosen if chosen == default else f"{chosen}, not the default {default}")]
    return facts


def header(script, tools, status, facts):
    now = datetime.datetime.now(datetime.timezone.utc)
    lines = [
        f"command: python3 bench/{script}.py {shlex.join(sys.argv[1:])}".rstrip(),
        f"date: {now:%Y-%m-%d %H:%M} UTC",
        f"exit status: {status}",
        f"machine: {_cpu()}, {os.cpu_count()} cores, {_memory()}; "
        f"{platform.system()} {platform.release()}; load average {', '.join(f'{x:.2f}' for x in os.getloadavg())}",
    ]
    lines.append(f"sources: {_sources()}")
    lines += [f"{name}: {_version(argv)}" for name, argv in tools]
    lines += [f"{name}: {value}" for name, value in facts]
    return "\n".join(lines) + "\n"


def run(main, script, tools=(), facts=None):
    """Runs main() and returns its exit status; with --record among the
    arguments, writes the result file too. tools: (name, version command)
    pairs; facts: a procedure giving (name, value) pairs after the run."""
    if "--record" not in sys.argv[1:]:
        return main()
    tee = _Tee(sys.stdout)
    sys.stdout = tee
    try:
        status = main()
    finally:
        sys.stdout = tee.out
    if status == SKIPPED:
        print("not recorded: the run was skipped", file=sys.stderr)
        return status
    RESULTS.mkdir(exist_ok=True)
    day = datetime.datetime.now(datetime.timezone.utc).date()
    path = RESULTS / f"{script}-{day:%Y-%m-%d}.txt"
    path.write_text(header(script, tools, status, facts() if facts else []) + "\n" + tee.kept.getvalue())
    print(f"recorded in {path}", file=sys.stderr)
    return status
