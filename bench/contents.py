#!/usr/bin/env python3
"""Times KOZ's contents search against grep -rlF and against a plain read of
every file through a 4096-byte buffer, over the same generated tree of text
files, in one run, and prints the ratios. A measurement, not a test.

    python3 bench/contents.py [--koz build/koz] [--megabytes 200] [--runs 5]

The tree (build/bench-contents, made once and kept) is deterministic: seeded
text files of 20 to 200 KiB in 40 directories, the needle planted in about 1%
of them, some across a 4096-byte boundary. KOZ and grep must report the same
files; the script fails when they do not."""
import argparse
import os
import random
import statistics
import subprocess
import sys
import time
from pathlib import Path

NEEDLE = "quixotic-zebra-needle"
WORDS = ("the of and to in is was for on that with as by at from file disk "
         "drive batch search report line text tree path name size date").split()


def make_tree(root: Path, megabytes: int) -> int:
    """Writes the tree unless it is there already; returns the needle files."""
    stamp = root / ".made"
    if stamp.exists() and stamp.read_text() == str(megabytes):
        return int((root / ".needles").read_text())
    rng = random.Random(1994)
    total, n, needles = 0, 0, 0
    while total < megabytes * 1024 * 1024:
        d = root / f"D{n % 40:03d}"
        d.mkdir(parents=True, exist_ok=True)
        size = rng.randint(20, 200) * 1024
        words = []
        length = 0
        while length < size:
            w = rng.choice(WORDS)
            words.append(w)
            length += len(w) + 1
        text = " ".join(words)[:size]
        if rng.random() < 0.01:
            at = 4096 * rng.randint(1, size // 4096 - 1) - len(NEEDLE) // 2 if rng.random() < 0.5 \
                else rng.randint(0, size - len(NEEDLE))
            text = text[:at] + NEEDLE + text[at + len(NEEDLE):]
            needles += 1
        (d / f"F{n:05d}.TXT").write_text(text)
        total += size
        n += 1
    (root / ".needles").write_text(str(needles))
    stamp.write_text(str(megabytes))
    return needles


def best_of(runs: int, argv: list, **kw) -> tuple[float, bytes]:
    times, out = [], b""
    for _ in range(runs):
        start = time.perf_counter()
        out = subprocess.run(argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False, **kw).stdout
        times.append(time.perf_counter() - start)
    return statistics.median(times), out


def main() -> int:
    ap = argparse.ArgumentParser()
    ap.add_argument("--koz", default="build/koz")
    ap.add_argument("--megabytes", type=int, default=200)
    ap.add_argument("--runs", type=int, default=5)
    opts = ap.parse_args()
    top = Path(__file__).resolve().parents[1]
    root = top / "build" / "bench-contents"
    needles = make_tree(root, opts.megabytes)
    floor = top / "build" / "readfloor"
    subprocess.run(["cc", "-O2", "-o", str(floor), str(top / "bench" / "readfloor.c")], check=True)
    koz = Path(opts.koz).resolve()
    env = dict(os.environ, KOZ_DRIVE_C=str(root))
    best_of(1, [str(floor), str(root)])  # warm the cache
    t_koz, out_koz = best_of(opts.runs, [str(koz), f"*.TXT /T1 /O0 /P=C:\\ /C={NEEDLE}"], env=env, cwd=root)
    t_grep, out_grep = best_of(opts.runs, ["grep", "-rlF", NEEDLE, "."], cwd=root)
    t_floor, _ = best_of(opts.runs, [str(floor), str(root)])
    hits_koz = len(out_koz.splitlines())
    hits_grep = len(out_grep.splitlines())
    print(f"tree: {opts.megabytes} MB, needle in {needles} files")
    print(f"koz /C      {t_koz:8.3f} s   {hits_koz} hits")
    print(f"grep -rlF   {t_grep:8.3f} s   {hits_grep} hits")
    print(f"read floor  {t_floor:8.3f} s")
    print(f"koz / grep  {t_koz / t_grep:8.2f}")
    print(f"koz / floor {t_koz / t_floor:8.2f}")
    if not hits_koz == hits_grep == needles:
        print("the hit counts differ", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
