#!/usr/bin/env python3
"""Times KOZ's host build against find, fd, grep and the system-call floors on
one generated tree, command by command with hyperfine, and prints the ratio of
the medians of each pair. A measurement, not a test: it fails only when a pair
disagrees on its hits, or a tool is missing.

    python3 bench/run.py [--profile small|medium] [--koz build/koz] [--runs N]

The tree is made once under build/bench-PROFILE and reused while its recipe is
unchanged. hyperfine and fd-find are installed with apt-get when missing.
"""
import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
from pathlib import Path

import record  # the result files of --record
import treegen  # the text and the writing the benchmark trees share

TOP = Path(__file__).resolve().parents[1]
RECIPE = 3  # raised whenever the generator changes what it makes
NEEDLE = b"quixotic-zebra-needle"
NEEDLE_OTHER_CASE = b"Quixotic-Zebra-Needle"
SIZE_LIMIT = 10240  # koz /Z10240 keeps size >= 10240, find -size +10k keeps size > 10240

PROFILES = {
    # directories, files, bytes in all
    "small": (500, 5_000, 50 << 20),
    "medium": (10_000, 100_000, 1 << 30),
}

WORDS = ("the of and to in is was for on that with as by at from file disk drive batch search report "
         "line text tree path name size date memory program volume label archive hidden system copy "
         "move delete rename print directory command interpreter environment variable").split()
LETTERS = "abcdefghijklmnopqrstuvwxyz"
NAME_CHARS = LETTERS + "0123456789_-"
EXTENSIONS = ["txt"] * 6 + ["c", "h", "md", "log", "dat", "bat", "ini", "doc", "cfg", "text", "htm"]
LONG_WORDS = ("meeting notes budget draft final report letter archive backup project summary "
              "minutes invoice customer").split()


def short_name(rng, alphabet, low, high):
    return rng.choice(LETTERS) + "".join(rng.choice(alphabet) for _ in range(rng.randint(low, high) - 1))


def long_name(rng):
    """A name DOS cannot hold as it stands: over eight characters, or with blanks."""
    words = [rng.choice(LONG_WORDS) for _ in range(rng.randint(2, 3))]
    return rng.choice((" ", "-", "_")).join(words) + str(rng.randint(1, 99))


def plan_tree(profile):
    """The tree as data: directories (path parts), files (path parts, size,
    needle kind: None, 'exact' or 'other-case', needle offset, mtime)."""
    n_dirs, n_files, total_bytes = PROFILES[profile]
    rng = random.Random(19940307)
    dirs = [()]  # the root; every other entry is a tuple of names
    depth_ok = [0]  # directories that may still get subdirectories (depth below 6)
    names_in = {(): set()}
    for _ in range(n_dirs):
        parent = dirs[rng.choice(depth_ok)]
        name = treegen.unique(names_in[parent],
                      lambda: long_name(rng) if rng.random() < 0.15 else short_name(rng, NAME_CHARS, 2, 8))
        d = parent + (name,)
        names_in[d] = set()
        dirs.append(d)
        if len(d) < 6:
            depth_ok.append(len(dirs) - 1)

    raw = []
    for _ in range(n_files):
        u = rng.random()
        raw.append(300.0 / (1.0 - u) ** (1 / 1.2))  # a Pareto tail
    raw = [min(s, 64e6) for s in raw]
    scale = total_bytes / sum(raw)
    files = []
    for s in raw:
        size = max(1, int(s * scale))
        if size == SIZE_LIMIT:
            size += 1  # the one size the two size tests tell apart
        d = dirs[rng.randrange(len(dirs))]
        ext = rng.choice(EXTENSIONS)
        if rng.random() < 0.1:
            name = treegen.unique(names_in[d], lambda: long_name(rng) + "." + ext)
        else:
            name = treegen.unique(names_in[d], lambda: short_name(rng, NAME_CHARS, 1, 8) + "." + ext)
        needle, at = None, 0
        if size >= 64 and rng.random() < 0.01:
            needle = "other-case" if rng.random() < 0.3 else "exact"
            if size > 8192 and rng.random() < 0.5:
                at = 4096 * rng.randint(1, size // 4096 - 1) - len(NEEDLE) // 2  # across a read boundary
            else:
                at = rng.randint(0, size - len(NEEDLE))
        mtime = 631152000 + rng.randrange(30 * 365 * 86400)  # 1990 to 2020
        files.append((d + (name,), size, needle, at, mtime))
    return dirs, files


def expected_hits(files):
    txt = [f for f in files if f[0][-1].endswith(".txt")]
    return {
        "name": len(txt),
        "size": sum(1 for f in txt if f[1] > SIZE_LIMIT),
        "contents_case": sum(1 for f in files if f[2] == "exact"),
        "contents": sum(1 for f in files if f[2] is not None),
    }


def make_tree(profile):
    """Writes the tree unless the same recipe made it already; returns the
    tree's root and the hit counts every pair must report."""
    base = TOP / "build" / f"bench-{profile}"
    root = base / "c"
    stamp = base / "made.json"
    if stamp.exists():
        made = json.loads(stamp.read_text())
        if made.get("recipe") == RECIPE:
            return root, made["hits"]
    dirs, files = plan_tree(profile)
    if root.exists():
        shutil.rmtree(root)
    print(f"making the {profile} tree under {root} ...", file=sys.stderr)
    treegen.write_tree(root, dirs, files, treegen.corpus_of(WORDS, 4 << 20, 1980), 7,
                       NEEDLE, NEEDLE_OTHER_CASE)
    hits = expected_hits(files)
    stamp.write_text(json.dumps({"recipe": RECIPE, "hits": hits, "files": len(files), "dirs": len(dirs),
                                 "bytes": sum(f[1] for f in files)}))
    return root, hits


def ensure_tools():
    missing = [p for p, exe in (("hyperfine", "hyperfine"), ("fd-find", "fdfind")) if not shutil.which(exe)
               and not (exe == "fdfind" and shutil.which("fd"))]
    if missing:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "install", "-y"] + missing, check=True)
    return shutil.which("fdfind") or shutil.which("fd")


def count_lines(argv, cwd, env):
    out = subprocess.run(argv, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return len(out.splitlines())


def shell_words(argv):
    """argv as one hyperfine command line (hyperfine -N splits on shell rules)."""
    return " ".join("'" + a.replace("'", "'\\''") + "'" for a in argv)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--profile", choices=sorted(PROFILES), default="medium")
    ap.add_argument("--koz", default=str(TOP / "build" / "koz"))
    ap.add_argument("--runs", type=int, default=12)
    ap.add_argument("--rounds", type=int, default=4,
                    help="hyperfine calls per pair, the order of the two swapped each time")
    ap.add_argument("--record", action="store_true",
                    help="also write what is printed to bench/results/run-YYYY-MM-DD.txt")
    opts = ap.parse_args()

    fd = ensure_tools()
    root, hits = make_tree(opts.profile)
    floors = TOP / "build" / "bench-floors"
    subprocess.run(["cc", "-O2", "-o", str(floors), str(TOP / "bench" / "floors.c")], check=True)
    koz = str(Path(opts.koz).resolve())
    env = dict(os.environ, KOZ_DRIVE_C=str(root))
    t = str(root)
    needle = NEEDLE.decode()

    def k(*args):
        return [koz] + list(args)

    # name, koz command, peer command, hits both must report (None: not compared)
    pairs = [
        ("name", k("*.TXT", "/T1", "/P=C:\\"), ["find", t, "-iname", "*.txt"], hits["name"]),
        ("name", k("*.TXT", "/T1", "/P=C:\\"), [fd, "-j1", "-u", "-i", "-g", "*.txt", t], hits["name"]),
        ("size", k("*.TXT", "/T1", "/P=C:\\", f"/Z{SIZE_LIMIT}"),
         ["find", t, "-iname", "*.txt", "-size", "+10k"], hits["size"]),
        ("size, date", k("*.TXT", "/T1", "/P=C:\\", "/O7"),
         ["find", t, "-iname", "*.txt", "-printf", "%p %s %TY-%Tm-%Td\n"], hits["name"]),
        ("contents, case", k("*.*", "/T1", "/P=C:\\", f"/c={needle}"), ["grep", "-rlF", needle, t],
         hits["contents_case"]),
        ("contents", k("*.*", "/T1", "/P=C:\\", f"/C={needle}"), ["grep", "-rliF", needle, t], hits["contents"]),
        ("walk floor", k("*.TXT", "/T1", "/P=C:\\"), [str(floors), "walk", t], None),
        ("stat floor", k("*.TXT", "/T1", "/P=C:\\", "/O7"), [str(floors), "walk-stat", t], None),
        ("read floor", k("*.*", "/T1", "/P=C:\\", f"/c={needle}"), [str(floors), "read", t], None),
    ]

    failed = False
    for _, a, b, want in pairs:
        if want is None:
            continue
        got = (count_lines(a, root, env), count_lines(b, root, env))
        if got != (want, want):
            print(f"hits differ: {want} expected, koz {got[0]}: {' '.join(a)}; peer {got[1]}: {' '.join(b)}",
                  file=sys.stderr)
            failed = True
    if failed:
        return 1

    rounds = max(opts.rounds, 1)
    per_round = max(-(-opts.runs // rounds), 1)
    meta = json.loads((root.parent / "made.json").read_text())
    print(f"tree: {meta['files']} files in {meta['dirs']} directories, {meta['bytes'] / 2**20:.0f} MiB "
          f"({opts.profile}); medians of {per_round * rounds} runs in {rounds} rounds, "
          "warm cache")
    print()
    print("| search | koz | peer | koz s | peer s | koz / peer |")
    print("|---|---|---|---|---|---|")
    # The runs of a pair are spread over rounds, koz first in one and the peer
    # first in the next, so that a machine whose speed drifts while a pair is
    # timed weighs on both commands alike; the median is of all runs.
    with tempfile.TemporaryDirectory() as scratch:
        for i, (what, a, b, _) in enumerate(pairs):
            times = ([], [])
            for r in range(rounds):
                order = (0, 1) if r % 2 == 0 else (1, 0)
                commands = [shell_words((a, b)[o]) for o in order]
                out = Path(scratch) / f"{i}-{r}.json"
                subprocess.run(["hyperfine", "-N", "-w", "1", "-r", str(per_round), "--style", "none",
                                "--export-json", str(out)] + commands,
                               cwd=root, env=env, check=True, stdout=subprocess.DEVNULL)
                results = json.loads(out.read_text())["results"]
                for o, result in zip(order, results):
                    times[o].extend(result["times"])
            ta, tb = statistics.median(times[0]), statistics.median(times[1])
            shown_a = "koz " + " ".join(a[1:])
            shown_b = " ".join(Path(b[0]).name if j == 0 else ("T" if x == t else x) for j, x in enumerate(b))
            shown_b = shown_b.replace("\n", "\\n")
            print(f"| {what} | `{shown_a}` | `{shown_b}` | {ta:.3f} | {tb:.3f} | {ta / tb:.2f} |", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(record.run(main, "run", [
        ("koz", [record.option("--koz", str(TOP / "build" / "koz")), "--version"]), ("hyperfine", ["hyperfine", "--version"]),
        ("fd", ["sh", "-c", "fdfind --version || fd --version"]), ("find", ["find", "--version"]),
        ("grep", ["grep", "--version"])], record.profile("medium")))
