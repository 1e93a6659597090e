#!/usr/bin/env python3
"""End-to-end runner: runs KOZ on small file trees and checks what it did.

    run.py --build host --koz build/koz CASES...
    run.py --build dosbox --com build/KOZ.COM --helpers build/dos-helpers CASES...
    run.py --build freedos --com build/KOZ.COM --helpers build/dos-helpers CASES...

CASES are .toml files or directories of them; the case format is described in
README.md next to this file. One case is one run of the program in a fresh
temporary tree. The host build runs directly; the DOS build runs in its own
headless DOSBox start, or in its own FreeDOS boot in QEMU (freedos.py), driven
by a generated batch file. Every target is held to the same expectations, so a
case passes on all of them or it shows a difference between them. The parts
of the runner, a module each, are listed at the end of README.md.

The output is one line per failing case followed by what differed, and a
closing line "N passed, N failed" (", N skipped" when some cases belong to the
other build only). The exit status is 0 only when nothing failed.
"""

from __future__ import annotations

import argparse
import concurrent.futures
import dataclasses
import fnmatch
import os
import shutil
import sys
import tempfile
from pathlib import Path

from checks import check_outcome
import freedos
from schema import Case, CaseError, TARGETS, case_targets, load_cases
from target_dosbox import run_dos
from target_freedos import for_freedos, run_freedos
from target_host import run_host

# The seconds a run is allowed unless --timeout or the case gives more.
HOST_TIMEOUT = 30
DOS_TIMEOUT = 60


@dataclasses.dataclass
class Result:
    case: Case
    status: str                      # "passed", "failed", "skipped"
    problems: list[str] = dataclasses.field(default_factory=list)
    detail: str = ""
    kept: str = ""


def run_case(case: Case, opts: argparse.Namespace) -> Result:
    """Runs one case on the chosen build in a temporary directory of its own."""
    if case.problem:
        return Result(case, "failed", [f"bad case: {case.problem}"])
    if opts.build not in case_targets(case.data):
        return Result(case, "skipped")
    if opts.build == "freedos" and case.data.get("fat", opts.fat) != opts.fat:
        return Result(case, "skipped")
    if opts.build == "freedos":
        case = for_freedos(case)
    root = Path(tempfile.mkdtemp(prefix="koz-e2e-"))
    # A case's own time limit is the least it gets.
    own = case.data.get("timeout", 0)
    try:
        if opts.build == "host":
            out = run_host(case, root, opts.koz, max(own, opts.timeout or HOST_TIMEOUT))
        elif opts.build == "dosbox":
            out = run_dos(case, root, opts.com, opts.helpers, max(own, opts.timeout or DOS_TIMEOUT))
        else:
            out = run_freedos(case, root, opts.com, opts.helpers, opts.freedos,
                              max(own, opts.timeout or DOS_TIMEOUT), opts.fat)
        problems = check_outcome(case, out, opts.build)
        return Result(case, "failed" if problems else "passed", problems, out.detail,
                      str(root) if opts.keep else "")
    except (CaseError, OSError) as e:
        return Result(case, "failed", [f"cannot run the case: {e}"])
    except Exception as e:  # a fault of the runner fails this case, not the others
        return Result(case, "failed", [f"runner fault: {type(e).__name__}: {e}"])
    finally:
        if not opts.keep:
            # Each directory is made readable before the walk lists it.
            root.chmod(0o755)
            for here, subdirs, names in os.walk(root):
                for name in subdirs + names:
                    p = Path(here, name)
                    if not p.is_symlink():
                        p.chmod(0o755 if p.is_dir() else 0o644)
            shutil.rmtree(root, ignore_errors=True)


def selected(case: Case, patterns: list[str]) -> bool:
    """-k patterns: a pattern with * ? or [ matches the full name as a whole,
    any other pattern is a part of it."""
    if not patterns:
        return True
    return any(fnmatch.fnmatchcase(case.name, p) if set(p) & set("*?[") else p in case.name
               for p in patterns)


def parse_options(argv: list[str]) -> argparse.Namespace:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", choices=TARGETS, required=True)
    ap.add_argument("--koz", type=Path, help="the host program (with --build host)")
    ap.add_argument("--com", type=Path, help="KOZ.COM (with --build dosbox or freedos)")
    ap.add_argument("--helpers", type=Path, help="the directory holding SCREEN.COM (with a DOS build)")
    ap.add_argument("--freedos", type=Path, help="the folder of the FreeDOS files (default: $KOZ_FREEDOS, "
                    "else shared/freedos beside the repository)")
    ap.add_argument("--fat", type=int, choices=freedos.FAT_TYPES,
                    help="the FAT type of the hard disks (with --build freedos; default 16)")
    ap.add_argument("-j", type=int, default=os.cpu_count() or 1, metavar="N", help="cases run at once")
    ap.add_argument("-k", action="append", default=[], metavar="PATTERN", help="run only the cases named so")
    ap.add_argument("--keep", action="store_true", help="keep the temporary trees and name them")
    ap.add_argument("--timeout", type=int, metavar="SECONDS",
                    help=f"time allowed a run (default {HOST_TIMEOUT} host, {DOS_TIMEOUT} DOS)")
    ap.add_argument("-v", action="store_true", help="name every case and show what failing runs printed")
    ap.add_argument("cases", nargs="+", help=".toml files or directories of them")
    opts = ap.parse_args(argv)
    program = opts.koz if opts.build == "host" else opts.com
    if program is None:
        ap.error("--koz is required with --build host" if opts.build == "host"
                 else f"--com is required with --build {opts.build}")
    if not program.is_file():
        ap.error(f"{program} is not a file")
    if opts.build == "dosbox" and shutil.which("dosbox") is None:
        ap.error("dosbox is not installed")
    if opts.fat is not None and opts.build != "freedos":
        ap.error("--fat is for --build freedos, whose hard disks are FAT images")
    opts.fat = opts.fat or 16
    opts.koz = opts.koz.resolve() if opts.koz else None
    opts.j = max(1, opts.j)
    return opts


# The exit status of a run whose target is not there to run on (CTest counts it
# as skipped).
TARGET_MISSING = 77


def main(argv: list[str]) -> int:
    opts = parse_options(argv)
    sys.stdout.reconfigure(errors="backslashreplace")
    if opts.build == "freedos":
        opts.freedos, why = freedos.find_system(opts.freedos)
        if opts.freedos is None:
            print(f"FreeDOS target skipped: {why}")
            return TARGET_MISSING
    cases = [c for c in load_cases(opts.cases) if selected(c, opts.k)]
    if not cases:
        print("no cases found" + (" matching " + " ".join(opts.k) if opts.k else ""), file=sys.stderr)
        return 2
    with concurrent.futures.ThreadPoolExecutor(max_workers=opts.j) as pool:
        results = list(pool.map(lambda c: run_case(c, opts), cases))
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    for r in results:
        counts[r.status] += 1
        if r.status == "failed":
            print(f"FAIL {r.case.name}: {r.problems[0]}")
            for line in r.problems[1:]:
                print("    " + line)
            if opts.v and r.detail:
                print("    " + r.detail.rstrip("\n").replace("\n", "\n    "))
        elif opts.v:
            print(f"{r.status} {r.case.name}")
        if r.kept:
            print(f"    kept {r.kept}")
    summary = f"{counts['passed']} passed, {counts['failed']} failed"
    if counts["skipped"]:
        summary += f", {counts['skipped']} skipped"
    print(summary)
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
