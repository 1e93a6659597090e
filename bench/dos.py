#!/usr/bin/env python3
"""Times KOZ.COM under FreeDOS in QEMU against what DOS itself costs: a walk of
a FAT16 drive with find first and find next (WALK.COM), the same walk reading
every file (READ.COM), and FreeCOM's DIR /S /B, each step timed inside DOS.

    python3 bench/dos.py [--profile tiny|full] [--runs N] [--com build/KOZ.COM]
                         [--helpers build/dos-helpers] [--freedos DIR] [--work build]

QEMU runs with -icount shift=6,sleep=off: the guest's clock advances 64 ns per
instruction it executes (about a 486), so a duration is the same from run to
run and machine to machine, disk waits aside. TIMER.COM reads the BIOS tick
count and the timer chip's channel 0 before and after each step; every step
runs --runs times in the one boot, the steps of all pairs taking turns, and
the least time counts. Before the table the hit counts are checked: the
floors, DIR and KOZ against each other and against the generator's own
counts; a difference fails the run (exit status 1). Without the FreeDOS files
or QEMU and mtools it says so and exits with 77 (skipped).

The tree is made once from a seed under build/bench-dos-PROFILE and reused
while its recipe is unchanged. full: 3,000 files in 640 directories, 12 MB,
2% of them holding the needle (a third of those in lower case); tiny: a few
dozen files, for the test command.
"""
from __future__ import annotations

import argparse
import json
import random
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "e2e"))
import freedos  # noqa: E402  (the FAT disks and the boot diskette of the FreeDOS target)
import record  # noqa: E402  (the result files of --record)
import treegen  # noqa: E402  (the text and the writing the benchmark trees share)

RECIPE = 1  # raised whenever the generator changes what it makes
NEEDLE = b"NEEDLE"
NEEDLE_OTHER_CASE = b"needle"
ICOUNT = "shift=6,sleep=off"
PIT_HZ = 1_193_182

PROFILES = {
    # directories, files, bytes in all, share of files with the needle
    "tiny": (12, 60, 200_000, 0.1),
    "full": (640, 3_000, 12_000_000, 0.02),
}

WORDS = ("the of and to in is was for on that with as by at from file disk drive batch search report "
         "line text tree path name size date memory program volume label archive hidden system copy "
         "move delete rename print directory command interpreter environment variable").split()
LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
NAME_CHARS = LETTERS + "0123456789_-"
EXTENSIONS = ["TXT"] * 5 + ["C", "H", "DOC", "LOG", "DAT", "BAT", "INI", "CFG", "ASM", ""]


def dos_name(rng, low, high):
    return rng.choice(LETTERS) + "".join(rng.choice(NAME_CHARS) for _ in range(rng.randint(low, high) - 1))


def plan_tree(profile):
    """The tree as data: directories (tuples of names) and files (path parts,
    size, needle kind None, 'exact' or 'other', needle offset, mtime)."""
    n_dirs, n_files, total_bytes, needle_share = PROFILES[profile]
    rng = random.Random(19910917)
    dirs = [()]
    open_dirs = [0]  # directories above depth 6, which may get subdirectories
    names_in = {(): set()}
    for _ in range(n_dirs):
        parent = dirs[rng.choice(open_dirs)]
        name = treegen.unique(names_in[parent], lambda: dos_name(rng, 2, 8))
        d = parent + (name,)
        names_in[d] = set()
        dirs.append(d)
        if len(d) < 6:
            open_dirs.append(len(dirs) - 1)
    raw = [min(250.0 / (1.0 - rng.random()) ** (1 / 1.3), 2e6) for _ in range(n_files)]
    scale = total_bytes / sum(raw)
    files = []
    for s in raw:
        size = max(16, int(s * scale))
        d = dirs[rng.randrange(len(dirs))]
        ext = rng.choice(EXTENSIONS)
        name = treegen.unique(names_in[d], lambda: dos_name(rng, 1, 8) + ("." + ext if ext else ""))
        needle, at = None, 0
        if rng.random() < needle_share:
            needle = "other" if rng.random() < 1 / 3 else "exact"
            if size > 8192 and rng.random() < 0.5:
                at = 4096 * rng.randint(1, size // 4096 - 1) - len(NEEDLE) // 2  # across two reads
            else:
                at = rng.randint(0, max(size - len(NEEDLE), 0))
            size = max(size, at + len(NEEDLE))
        mtime = 631152000 + rng.randrange(25 * 365 * 86400)
        files.append((d + (name,), size, needle, at, mtime))
    return dirs, files


def make_disk(profile, work):
    """The FAT16 image of drive C: (made unless the same recipe made it) and
    what the generator knows of it."""
    base = work / f"bench-dos-{profile}"
    image, stamp = base / "c.img", base / "made.json"
    if stamp.exists() and image.exists():
        made = json.loads(stamp.read_text())
        if made.get("recipe") == RECIPE:
            return image, made
    dirs, files = plan_tree(profile)
    if base.exists():
        shutil.rmtree(base)
    root = base / "tree"
    print(f"making the {profile} disk under {base} ...", file=sys.stderr)
    treegen.write_tree(root, dirs, files, treegen.corpus_of(WORDS, 1 << 20, 1983), 5,
                       NEEDLE, NEEDLE_OTHER_CASE)
    total = sum(f[1] for f in files)
    target = freedos.make_disk(image, "BENCH", total)
    freedos.fill_disk(target, root, {})
    shutil.rmtree(root)
    made = {"recipe": RECIPE, "dirs": len(dirs) - 1, "files": len(files), "bytes": total,
            "txt": sum(1 for f in files if f[0][-1].endswith(".TXT")),
            "exact": sum(1 for f in files if f[2] == "exact"),
            "any": sum(1 for f in files if f[2] is not None)}
    stamp.write_text(json.dumps(made))
    return image, made


# The steps: a name, the batch line (run with C:\ current), its output file on D:.
STEPS = [
    ("walk", "D:\\WALK.COM C:\\", "WALK.OUT"),
    ("name", "D:\\KOZ.COM *.TXT /T1", "NAME.OUT"),
    ("dir", "DIR /S /B C:\\*.TXT", "DIR.OUT"),
    ("read", "D:\\READ.COM C:\\", "READ.OUT"),
    ("case", "D:\\KOZ.COM *.* /T1 /c=NEEDLE", "CASE.OUT"),
    ("nocase", "D:\\KOZ.COM *.* /T1 /C=needle", "NOCASE.OUT"),
]
# Not in the table, for --only: KOZ's start and end alone (the root of C:
# only), the style 7 listing (sizes and dates) and a second-level search (the
# text files beside each document), to compare two builds of KOZ.COM.
EXTRA_STEPS = [("start", "D:\\KOZ.COM *.TXT", "START.OUT"),
               ("listing", "D:\\KOZ.COM *.TXT /T1 /O7", "LISTING.OUT"),
               ("second", "D:\\KOZ.COM *.DOC /T1 /U=~d~p*.TXT", "SECOND.OUT")]

TABLE = [
    # row text, step, the step it is compared with, what the ratio is of
    ("bare walk: find first / find next over the drive, counting *.TXT", "walk", None, "floor"),
    ("`KOZ *.TXT /T1` from C:\\", "name", "walk", "walk floor"),
    ("`DIR /S /B C:\\*.TXT` (FreeCOM)", "dir", "name", "KOZ / DIR"),
    ("bare read: the same walk, each file opened by full path and read in 4096-byte reads", "read", None,
     "floor"),
    ("`KOZ *.* /T1 /c=NEEDLE`", "case", "read", "read floor"),
    ("`KOZ *.* /T1 /C=needle`", "nocase", "read", "read floor"),
]


def batch_file(runs, steps):
    lines = ["@echo off", "C:", "CD \\", "D:\\TIMER.COM /2 clock >> D:\\TIMES.TXT"]
    for _ in range(runs):
        for name, line, out in steps:
            lines += [f"D:\\TIMER.COM {name} >> D:\\TIMES.TXT", f"{line} > D:\\{out}",
                      f"D:\\TIMER.COM {name} >> D:\\TIMES.TXT"]
    lines.append("D:")
    return ("\r\n".join(lines) + "\r\n").encode()


def durations(times_text):
    """Step name -> durations in seconds, from the TIMER lines in pairs."""
    result: dict[str, list[float]] = {}
    opened: dict[str, int] = {}
    for line in times_text.splitlines():
        words = line.split()
        if len(words) != 3 or words[0] == "clock":
            continue
        name, at = words[0], int(words[1]) * 65536 + int(words[2])
        if name in opened:
            result.setdefault(name, []).append((at - opened.pop(name)) / PIT_HZ)
        else:
            opened[name] = at
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--profile", choices=sorted(PROFILES), default="full")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--com", default=str(TOP / "build" / "KOZ.COM"))
    ap.add_argument("--helpers", default=str(TOP / "build" / "dos-helpers"))
    ap.add_argument("--freedos", type=Path)
    ap.add_argument("--timeout", type=int, default=1800)
    ap.add_argument("--only", help="the steps to run, by name, e.g. walk,name,start (no table, no checks)")
    ap.add_argument("--work", type=Path, default=TOP / "build", help="where the disk image is kept")
    ap.add_argument("--keep", type=Path, help="a folder to copy the steps' outputs to (with --only)")
    ap.add_argument("--record", action="store_true",
                    help="also write what is printed to bench/results/dos-YYYY-MM-DD.txt")
    opts = ap.parse_args()

    system, why = freedos.find_system(opts.freedos)
    if system is None:
        print(f"skipped: {why}")
        return 77
    image, made = make_disk(opts.profile, opts.work)
    helpers = Path(opts.helpers)
    with tempfile.TemporaryDirectory() as scratch:
        d = Path(scratch)
        c = d / "c.img"
        shutil.copyfile(image, c)
        tools = d / "tools"
        tools.mkdir()
        shutil.copyfile(opts.com, tools / "KOZ.COM")
        for helper in ("TIMER.COM", "WALK.COM", "READ.COM"):
            shutil.copyfile(helpers / helper, tools / helper)
        steps = STEPS
        if opts.only:
            wanted = opts.only.split(",")
            steps = [s for s in STEPS + EXTRA_STEPS if s[0] in wanted]
        (tools / "BENCH.BAT").write_bytes(batch_file(max(opts.runs, 1), steps))
        disk_d = d / "d.img"
        target_d = freedos.make_disk(disk_d, "TOOLS", 0)
        freedos.mtools(["mcopy", "-i", target_d] + [str(p) for p in sorted(tools.iterdir())] + ["::/"])
        files = d / "a"
        files.mkdir()
        (files / "RUN.BAT").write_bytes(b"@echo off\r\nCALL D:\\BENCH.BAT\r\n")
        diskette = d / "a.img"
        freedos.make_diskette(diskette, system, files)
        argv = ["qemu-system-i386", "-display", "none", "-m", "16", "-no-reboot", "-icount", ICOUNT,
                "-nic", "none", "-serial", "none", "-parallel", "none", "-monitor", "none",
                "-drive", f"file={diskette},format=raw,if=floppy,index=0", "-boot", "a",
                "-drive", f"file={c},format=raw,if=ide,index=0,media=disk",
                "-drive", f"file={disk_d},format=raw,if=ide,index=1,media=disk",
                "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
        try:
            subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=opts.timeout, check=False)
        except subprocess.TimeoutExpired:
            print(f"QEMU did not end within {opts.timeout} s", file=sys.stderr)
            return 1
        out = d / "out"
        out.mkdir()
        freedos.copy_out(target_d, out)

        def text(name):
            p = out / name
            return p.read_bytes().decode("cp437", "replace") if p.exists() else ""

        def lines(name):
            return [x for x in text(name).splitlines() if x.strip()]

        def floor(name):
            words = text(name).split()
            return {words[i]: int(words[i + 1]) for i in range(0, len(words) - 1, 2) if words[i + 1].isdigit()}

        times = durations(text("TIMES.TXT"))
        if opts.only:
            if opts.keep:
                shutil.copytree(out, opts.keep, dirs_exist_ok=True)
            for name, values in times.items():
                print(f"{name}: least {min(values):.3f} s of {', '.join(f'{v:.3f}' for v in values)}")
            return 0
        walk, read = floor("WALK.OUT"), floor("READ.OUT")
        dir_hits = [x for x in lines("DIR.OUT") if x.rstrip().upper().endswith(".TXT")]  # DIR pads names
        checks = [
            ("files walked (WALK.COM)", walk.get("files"), made["files"]),
            ("*.TXT counted (WALK.COM)", walk.get("txt"), made["txt"]),
            ("files read (READ.COM)", read.get("files"), made["files"]),
            ("bytes read (READ.COM)", read.get("bytes"), made["bytes"]),
            ("KOZ *.TXT /T1 hits", len(lines("NAME.OUT")), made["txt"]),
            ("DIR /S /B hits", len(dir_hits), made["txt"]),
            ("KOZ /c=NEEDLE hits", len(lines("CASE.OUT")), made["exact"]),
            ("KOZ /C=needle hits", len(lines("NOCASE.OUT")), made["any"]),
        ]
    failed = False
    for what, got, want in checks:
        if got != want:
            print(f"hits differ: {what}: {got}, the generator made {want}", file=sys.stderr)
            failed = True
    missing = [name for name, _, _ in STEPS if name not in times]
    if missing:
        print(f"no times for {', '.join(missing)} (the boot did not finish its steps)", file=sys.stderr)
        return 1

    least = {name: min(v) for name, v in times.items()}
    print(f"FreeDOS in QEMU, -icount {ICOUNT}; C: {made['files']} files in {made['dirs']} directories, "
          f"{made['bytes'] / 1e6:.1f} MB, {made['any']} with the needle ({opts.profile}); "
          f"least of {max(opts.runs, 1)} runs in one boot; hits agree: {'no' if failed else 'yes'}")
    print()
    print("| what | seconds | ratio |")
    print("|---|---|---|")
    for row, step, other, kind in TABLE:
        if other is None:
            ratio = kind
        elif kind == "KOZ / DIR":
            ratio = f"KOZ {least[other] / least[step]:.2f} × DIR"
        else:
            ratio = f"{least[step] / least[other]:.2f} × {kind}"
        print(f"| {row} | {least[step]:.2f} | {ratio} |")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(record.run(main, "dos", [("qemu", ["qemu-system-i386", "--version"])],
                            lambda: record.profile("full")() + record.freedos_facts()))
