#!/usr/bin/env python3
"""KOZ.COM on disks that fail, under the FreeDOS kernel in QEMU.

QEMU's blkdebug driver fails chosen sectors of the hard disk images; which
ones is read from the FAT layout of the images this script builds (boot
sector, FAT, directory entries and cluster chains). One boot runs every case
from a batch file, one line of KOZ.COM each, and leaves their standard
output, exit code, screen and logs on the boot diskette, read back with
mtools afterwards. The disks:

  C:  the faulty tree. T\\BAD\\ cannot be read at all, T\\HALF\\ only its first
      cluster (its find next fails); S\\DATABAD.TXT has a bad data sector and
      S\\FATBAD.TXT a bad FAT sector (both copies), which FreeDOS turns into a
      short read with no error.
  D:  full but for one cluster: standard output redirected to it fills it.
  E:  full but for a few clusters: a log on it fills it after its first
      write.
  F:  its root directory cannot be read (the search of every drive).
  B:  a diskette drive with no diskette.

Every run must end (no "Abort, Retry, Fail?" waiting for a key: the boot
has a timeout), and the largest free memory block must be the same after
each run as before it.

    freedos_faults.py --com build/KOZ.COM --helpers build/dos-helpers [--keep] [-v]

Exit status 0 when every check holds, 1 when one fails, 77 (skipped) when
the FreeDOS files, QEMU or mtools are not there.
"""
from __future__ import annotations

import argparse
import dataclasses
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "e2e"))
import freedos  # noqa: E402

SKIP = 77
SECTOR = freedos.SECTOR
FAT16_PER_SECTOR = SECTOR // 2
# A subdirectory's files: enough entries that the directory takes a second
# cluster (16 entries to a 512-byte one), whose sector then fails.
HALF_FILES = [f"H{n:02d}.TXT" for n in range(1, 21)]
# The tree the logs are written over: enough directories and hits that the
# log and the list of hits outgrow the room left on D: and E:.
LOG_DIRS = [f"D{n:02d}" for n in range(1, 31)]
LOG_FILES = [f"F{n:02d}.TXT" for n in range(1, 9)]
# The room left on D: and E:. The list of hits takes several clusters, and
# the log a first write of about 4 KiB (its buffer) and a second one as long.
OUTPUT_FREE_CLUSTERS = 1
LOG_FREE_CLUSTERS = 12
# How long one boot may take before the probe calls it a hang (a run waiting
# at a critical-error prompt): its eleven runs take some 10 s alone, but QEMU
# without acceleration slows many times over when the other DOS suites run
# beside it, so the limit only catches what never ends.
BOOT_TIMEOUT = 600


class ProbeError(Exception):
    """The images could not be built as the cases need them."""


# --- Images -------------------------------------------------------------------------

def chain(volume: freedos.Volume, f, first: int) -> list[int]:
    """The clusters of a file or directory, from its first one."""
    clusters = []
    cluster = first
    while 2 <= cluster < volume.clusters + 2:
        clusters.append(cluster)
        cluster = volume.next_cluster(f, cluster)
        if len(clusters) > volume.clusters:
            raise ProbeError("a cluster chain runs in a loop")
    return clusters


def first_cluster(f, volume: freedos.Volume, path: str) -> int:
    """The first cluster of a path's directory entry (FAT16: one word)."""
    at = volume.entry_at(f, path)
    if at is None:
        raise ProbeError(f"no directory entry for {path}")
    f.seek(at + 26)
    return struct.unpack("<H", f.read(2))[0]


def cluster_sectors(volume: freedos.Volume, cluster: int) -> list[int]:
    """The image's sectors (partition offset included) of one cluster."""
    at = volume.data_at + (cluster - 2) * volume.cluster_bytes
    return list(range(at // SECTOR, (at + volume.cluster_bytes) // SECTOR))


def fat_sectors_of(volume: freedos.Volume, f, cluster: int) -> list[int]:
    """The sector of each FAT copy that holds a FAT16 cluster's entry."""
    f.seek(freedos.PARTITION_START * SECTOR + 16)
    copies = f.read(1)[0]
    one = (volume.root_at - volume.fat_at) // copies
    return [(volume.fat_at + k * one + cluster * 2) // SECTOR for k in range(copies)]


def used_clusters(volume: freedos.Volume, f) -> list[int]:
    """Every cluster whose FAT16 entry is not free."""
    f.seek(volume.fat_at)
    table = f.read((volume.clusters + 2) * 2)
    return [c for c in range(2, volume.clusters + 2) if struct.unpack_from("<H", table, c * 2)[0]]


def write_files(target: str, folder: Path, files: dict[str, bytes], into: str) -> None:
    """Copies files onto the disk in the order given (the directory's order)."""
    folder.mkdir(parents=True, exist_ok=True)
    paths = []
    for name, data in files.items():
        (folder / name).write_bytes(data)
        paths.append(str(folder / name))
    freedos.mtools(["mcopy", "-i", target] + paths + [f"::{into}/"])


def build_faulty_disk(image: Path, work: Path) -> list[int]:
    """Drive C: and the sectors of it that fail."""
    target = freedos.make_disk(image, "C_DRIVE", 0)
    with open(image, "rb") as f:
        cluster_bytes = freedos.Volume.read(f).cluster_bytes
    freedos.mtools(["mmd", "-i", target, "::/T", "::/S", "::/M"])
    freedos.mtools(["mmd", "-i", target, "::/T/BAD", "::/T/HALF", "::/T/GOOD"])
    write_files(target, work / "bad", {"X.TXT": b"x"}, "/T/BAD")
    write_files(target, work / "half", {n: b"" for n in HALF_FILES}, "/T/HALF")
    write_files(target, work / "good", {"A.TXT": b""}, "/T/GOOD")
    write_files(target, work / "t", {"Z.TXT": b""}, "/T")
    # Six clusters, the needle in the last: a read that stops early misses it.
    scanned = b"." * (6 * cluster_bytes - 16) + b" a needle here\r\n"
    write_files(target, work / "s", {"DATABAD.TXT": scanned, "HIT.TXT": b"a needle\r\n"}, "/S")
    freedos.mtools(["mmd", "-i", target] + [f"::/M/{d}" for d in LOG_DIRS])
    for d in LOG_DIRS:
        write_files(target, work / "m" / d, {n: b"" for n in LOG_FILES}, f"/M/{d}")
    # FATBAD.TXT's clusters must be the only ones whose FAT entries lie in its
    # FAT sector: a pad fills the clusters up to a sector's first entry.
    with open(image, "rb") as f:
        volume = freedos.Volume.read(f)
        top = max(used_clusters(volume, f))
    start = (top + 1 + FAT16_PER_SECTOR - 1) // FAT16_PER_SECTOR * FAT16_PER_SECTOR
    write_files(target, work / "pad", {"PAD.DAT": bytes((start - top - 1) * cluster_bytes)}, "")
    write_files(target, work / "fat", {"FATBAD.TXT": scanned}, "/S")

    with open(image, "rb") as f:
        volume = freedos.Volume.read(f)
        if volume.fat_bits != 16:
            raise ProbeError(f"drive C: is FAT{volume.fat_bits}, not FAT16")
        bad = chain(volume, f, first_cluster(f, volume, "T/BAD"))
        half = chain(volume, f, first_cluster(f, volume, "T/HALF"))
        data = chain(volume, f, first_cluster(f, volume, "S/DATABAD.TXT"))
        fat = chain(volume, f, first_cluster(f, volume, "S/FATBAD.TXT"))
        if len(half) < 2:
            raise ProbeError("T\\HALF\\ fits one cluster; it needs two")
        if fat[0] % FAT16_PER_SECTOR or len(fat) != 6 or fat != list(range(fat[0], fat[0] + 6)):
            raise ProbeError(f"FATBAD.TXT does not start a FAT sector of its own (clusters {fat})")
        if max(used_clusters(volume, f)) != fat[-1]:
            raise ProbeError("a cluster past FATBAD.TXT is in use")
        failing = [s for c in bad for s in cluster_sectors(volume, c)]
        failing += [s for c in half[1:] for s in cluster_sectors(volume, c)]
        failing += cluster_sectors(volume, data[1])[:1]
        failing += fat_sectors_of(volume, f, fat[0])
    return failing


def build_full_disk(image: Path, label: str, free_clusters: int) -> str:
    """A disk whose clusters, all but the first free_clusters, belong to
    FILL.DAT (its FAT chain and directory entry written into the image, no
    data). The free ones come first: FreeDOS would not fill the last
    clusters of such a volume (a write of several failed with DOS error 5)."""
    target = freedos.make_disk(image, label, 0)
    with open(image, "r+b") as f:
        volume = freedos.Volume.read(f)
        used = volume.clusters - free_clusters
        first, end = 2 + free_clusters, 2 + volume.clusters
        table = bytearray((volume.root_at - volume.fat_at) // 2)
        f.seek(volume.fat_at)
        table[:] = f.read(len(table))
        for c in range(first, end):
            struct.pack_into("<H", table, c * 2, c + 1 if c + 1 < end else 0xFFFF)
        for k in range(2):
            f.seek(volume.fat_at + k * len(table))
            f.write(table)
        slot = volume.root_at + 32   # after the volume label
        entry = (b"FILL    DAT" + bytes([0x20]) + bytes(10) + struct.pack("<HHHI", 0x6000, 0x2821, first,
                                                                       used * volume.cluster_bytes))
        f.seek(slot)
        f.write(entry)
    return target


def root_sectors(image: Path) -> list[int]:
    with open(image, "rb") as f:
        volume = freedos.Volume.read(f)
    return list(range(volume.root_at // SECTOR, (volume.root_at + volume.root_bytes) // SECTOR))


def blkdebug_rules(path: Path, sectors: list[int]) -> None:
    path.write_text("".join(f'[inject-error]\nevent = "read_aio"\nsector = "{s}"\nerrno = "5"\nonce = "off"\n\n'
                            for s in sectors))


# --- The runs -------------------------------------------------------------------------

@dataclasses.dataclass
class Run:
    name: str
    args: str
    output: str = ""     # where standard output goes; default its own file on A:

    def out(self, n: int) -> str:
        return self.output or f"A:\\O{n}.KZO"


# The one boot's runs, in order. The log checks below refer to them by name.
RUNS = [
    Run("directory, log mode 1", "*.TXT /T1 /O0 /P=C:\\T /L31=A:\\DIR31.LOG"),
    Run("directory, log mode 2", "*.TXT /T1 /O0 /P=C:\\T /L32=A:\\DIR32.LOG"),
    Run("start: empty diskette drive", "*.* /P=B:\\"),
    Run("start: unreadable directory", "*.* /P=C:\\T\\BAD"),
    Run("every drive, one unreadable", "NOHIT.XYZ /T3 /L31=A:\\ALL.LOG"),
    Run("contents, log mode 1", "*.TXT /O0 /P=C:\\S /C=needle /L31=A:\\SCAN31.LOG"),
    Run("contents, bad data sector, mode 2", "DATABAD.TXT /P=C:\\S /C=needle /L32=A:\\SCAN32D.LOG"),
    Run("contents, bad FAT sector, mode 2", "FATBAD.TXT /P=C:\\S /C=needle /L32=A:\\SCAN32F.LOG"),
    Run("standard output on a full disk", "*.TXT /T1 /P=C:\\M /L31=A:\\FULLOUT.LOG", output="D:\\LIST.TXT"),
    Run("log on a full disk", "*.TXT /T1 /P=C:\\M /L31=E:\\KOZ.LOG"),
    Run("log on a disk with room", "*.TXT /T1 /P=C:\\M /L31=A:\\KOZ.LOG"),
]


def batch(runs: list[Run]) -> str:
    """Each run between two looks at the largest free memory block; the exit
    code by FreeCOM's %ERRORLEVEL%, then the screen."""
    lines = ["@echo off"]
    for n, run in enumerate(runs, 1):
        lines += ["CLS", "A:\\MEMFREE.COM >> A:\\MEM.KZO",
                  f"A:\\KOZ.COM {run.args}> {run.out(n)}",
                  f"ECHO %ERRORLEVEL%> A:\\R{n}.KZO",
                  f"A:\\SCREEN.COM > A:\\S{n}.KZO",
                  "A:\\MEMFREE.COM >> A:\\MEM.KZO"]
    return "\r\n".join(lines) + "\r\n"


def qemu_argv(work: Path, disks: list[tuple[Path, Path | None]]) -> list[str]:
    argv = freedos.qemu_command(work / "BOOT.IMG", [], None, work / "monitor.sock")
    # Drive B: with no diskette in it.
    argv += ["-drive", "if=floppy,index=1"]
    for index, (image, rules) in enumerate(disks):
        file = f"blkdebug:{rules}:{image}" if rules else str(image)
        argv += ["-drive", f"file={file},format=raw,if=ide,index={index},media=disk"]
    return argv


# --- Checks ---------------------------------------------------------------------------

class Outcome:
    def __init__(self, folder: Path, runs: list[Run]):
        self.folder = folder
        self.runs = runs

    def read(self, name: str) -> bytes | None:
        p = next((q for q in self.folder.iterdir() if q.name.upper() == name.upper()), None)
        return p.read_bytes() if p else None

    def text(self, name: str) -> str:
        data = self.read(name)
        return data.decode("cp437") if data is not None else ""

    def index(self, name: str) -> int:
        return next(n for n, r in enumerate(self.runs, 1) if r.name == name)

    def exit_code(self, name: str) -> int | None:
        rc = self.text(f"R{self.index(name)}.KZO").strip()
        return int(rc) if rc.isdigit() else None

    def screen(self, name: str) -> str:
        return self.text(f"S{self.index(name)}.KZO").replace("\r\n", "\n")

    def stdout(self, name: str) -> str:
        return self.text(f"O{self.index(name)}.KZO").replace("\r\n", "\n")


def warning_code(screen: str, directory: str) -> int | None:
    m = re.search(r"Warning: cannot read directory " + re.escape(directory) + r" \(DOS error (\d+)\)", screen)
    return int(m.group(1)) if m else None


def error_line(procedure: str, code: int, text: str) -> str:
    return f'Error - Procedure: {procedure}  Code: {code} "{text}"'


def whole_lines(data: bytes) -> bool:
    """CR LF lines only: no bare LF, no CR alone, the last line ended."""
    return (not data or data.endswith(b"\r\n")) and data.count(b"\n") == data.count(b"\r\n") == data.count(b"\r")


def check(o: Outcome, full_log: bytes | None, full_output: bytes | None) -> list[str]:
    failures: list[str] = []

    def expect(ok: bool, what: str, detail: str = "") -> None:
        if not ok:
            failures.append(what + (f"\n    {detail}" if detail else ""))

    def lines(text: str) -> list[str]:
        return text.replace("\r\n", "\n").split("\n")

    for run in o.runs:
        expect(o.exit_code(run.name) is not None, f"{run.name}: no exit code came back (the run did not end)")

    # A subdirectory that cannot be read: a warning and the log's error line;
    # mode 1 goes on to the entries after it, mode 2 ends with its DOS error.
    name = "directory, log mode 1"
    screen = o.screen(name)
    bad = warning_code(screen, "C:\\T\\BAD\\")
    half = warning_code(screen, "C:\\T\\HALF\\")
    expect(bad is not None and half is not None, f"{name}: a warning for each unreadable directory", screen)
    expect(o.exit_code(name) == 0, f"{name}: exit code {o.exit_code(name)}, not 0")
    found = lines(o.stdout(name))
    expect("C:\\T\\GOOD\\A.TXT" in found and "C:\\T\\Z.TXT" in found and "C:\\T\\HALF\\H01.TXT" in found,
           f"{name}: the files after the unreadable ones are found", o.stdout(name))
    expect("C:\\T\\BAD\\X.TXT" not in found, f"{name}: a file of the unreadable directory is listed")
    log = lines(o.text("DIR31.LOG"))
    if bad is not None and half is not None:
        for d, code in (("C:\\T\\BAD\\", bad), ("C:\\T\\HALF\\", half)):
            want = error_line("recurs_dir_search", code, f"Cannot read directory: {d}")
            expect(want in log, f"{name}: the log lacks {want}")
    name = "directory, log mode 2"
    code = warning_code(o.screen(name), "C:\\T\\BAD\\")
    expect(code is not None and o.exit_code(name) == code,
           f"{name}: exit code {o.exit_code(name)}, not the DOS error of the warning", o.screen(name))
    expect("C:\\T\\Z.TXT" not in lines(o.stdout(name)), f"{name}: the walk went on after the error")

    # A single walk whose start directory cannot be read ends with its error.
    for name, directory in (("start: empty diskette drive", "B:\\"), ("start: unreadable directory", "C:\\T\\BAD\\")):
        code = warning_code(o.screen(name), directory)
        expect(code is not None and code != 0 and o.exit_code(name) == code,
               f"{name}: exit code {o.exit_code(name)}, not the DOS error of the warning", o.screen(name))

    # The search of every drive passes an unreadable root by.
    name = "every drive, one unreadable"
    code = warning_code(o.screen(name), "F:\\")
    expect(code is not None and o.exit_code(name) == 0,
           f"{name}: exit code {o.exit_code(name)} and no warning for F:\\", o.screen(name))
    if code is not None:
        want = error_line("recurs_dir_search", code, "Cannot read directory: F:\\")
        expect(want in lines(o.text("ALL.LOG")), f"{name}: the log lacks {want}")

    # A contents scan that cannot read a file whole: its read error, never
    # "no hit"; a short read (the bad FAT sector) is read fault 30.
    name = "contents, log mode 1"
    expect(o.exit_code(name) == 0, f"{name}: exit code {o.exit_code(name)}, not 0")
    expect(lines(o.stdout(name)) == ["C:\\S\\HIT.TXT", ""], f"{name}: hits", o.stdout(name))
    log = o.text("SCAN31.LOG")
    data_code = re.search(r'Code: (\d+) "Cannot read: C:\\S\\DATABAD\.TXT for contents\. "', log)
    expect(data_code is not None, f"{name}: no read error for DATABAD.TXT", log)
    want = error_line("filescan_contents", 30, "Cannot read: C:\\S\\FATBAD.TXT for contents. ")
    expect(want in lines(log), f"{name}: the log lacks {want}", log)
    name = "contents, bad data sector, mode 2"
    expect(data_code is not None and o.exit_code(name) == int(data_code.group(1)),
           f"{name}: exit code {o.exit_code(name)}, not the read error of mode 1")
    # The message is wider than the screen: its rows are joined again.
    expect(f'Code: {o.exit_code(name)} "Cannot read: C:\\S\\DATABAD.TXT for contents. "'
           in o.screen(name).replace("\n", ""), f"{name}: the message", o.screen(name))
    name = "contents, bad FAT sector, mode 2"
    expect(o.exit_code(name) == 30, f"{name}: exit code {o.exit_code(name)}, not 30")

    # Standard output on a full disk: the run ends at once with the error,
    # which the log records; the hits that fitted are whole lines.
    name = "standard output on a full disk"
    code = o.exit_code(name)
    expect(code not in (None, 0), f"{name}: exit code {code}")
    log = o.text("FULLOUT.LOG")
    expect(f"Warning: cannot write standard output (DOS error {code})" in lines(log),
           f"{name}: the log does not record the failed write", log[-400:])
    expect(f"Warning: cannot write standard output (DOS error {code})" in o.screen(name),
           f"{name}: the screen does not show the failed write", o.screen(name))
    expect(log.count("Entered recurs_dir_search") < len(LOG_DIRS) + 1,
           f"{name}: the walk went on after the failed write")
    expect(full_output is not None and whole_lines(full_output), f"{name}: D:\\LIST.TXT ends in part of a line",
           repr(full_output[-40:]) if full_output else "(not read back)")

    # A log on a full disk: what was kept is whole lines, the start of the log
    # the same run writes where there is room.
    name = "log on a full disk"
    roomy = o.read("KOZ.LOG") or b""
    expect(o.exit_code(name) == 0, f"{name}: exit code {o.exit_code(name)}, not 0")
    expect(re.search(r"Warning: cannot write the log file \(DOS error \d+\)", o.screen(name)) is not None,
           f"{name}: no warning on the screen", o.screen(name))
    if full_log is None:
        expect(False, f"{name}: E:\\KOZ.LOG was not read back")
    else:
        expect(whole_lines(full_log), f"{name}: the log ends in part of a line", repr(full_log[-40:]))
        reference = roomy.replace(b"A:\\KOZ.LOG", b"E:\\KOZ.LOG")
        expect(len(full_log) < len(reference) and reference.startswith(full_log),
               f"{name}: the log ({len(full_log)} bytes) is not a shorter start of the whole one "
               f"({len(reference)} bytes)")

    # Memory: every run gives back all it took.
    mem = [m for m in o.text("MEM.KZO").split() if m.isdigit()]
    expect(len(mem) == 2 * len(o.runs), f"memory: {len(mem)} figures, not {2 * len(o.runs)}")
    for n, run in enumerate(o.runs):
        pair = mem[2 * n:2 * n + 2]
        expect(len(pair) == 2 and pair[0] == pair[1],
               f"{run.name}: largest free block {' before, '.join(pair)} after")
    return failures


# --- Main -----------------------------------------------------------------------------

def main(argv: list[str]) -> int:
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--com", type=Path, required=True)
    p.add_argument("--helpers", type=Path, required=True)
    p.add_argument("--freedos", type=Path)
    p.add_argument("--keep", action="store_true", help="keep the images and results and name their folder")
    p.add_argument("-v", action="store_true", help="show each run's screen")
    opts = p.parse_args(argv)

    system, why = freedos.find_system(opts.freedos)
    if system is None or shutil.which("mtype") is None:
        print(f"skipped: {why or 'mtype (mtools) not installed'}")
        return SKIP
    helpers = {n: opts.helpers / n for n in ("MEMFREE.COM", "SCREEN.COM")}
    missing = [n for n, path in helpers.items() if not path.is_file()] + (
        [] if opts.com.is_file() else [str(opts.com)])
    if missing:
        print(f"FAIL: not built: {', '.join(missing)}")
        return 1

    work = Path(tempfile.mkdtemp(prefix="koz-faults-"))
    try:
        runner = work / "A"
        runner.mkdir()
        shutil.copyfile(opts.com, runner / "KOZ.COM")
        for n, path in helpers.items():
            shutil.copyfile(path, runner / n)
        (runner / "RUN.BAT").write_bytes(batch(RUNS).encode("cp437"))
        try:
            c_failing = build_faulty_disk(work / "C.IMG", work / "tree")
            d_target = build_full_disk(work / "D.IMG", "D_DRIVE", OUTPUT_FREE_CLUSTERS)
            e_target = build_full_disk(work / "E.IMG", "E_DRIVE", LOG_FREE_CLUSTERS)
            freedos.make_disk(work / "F.IMG", "F_DRIVE", 0)
            freedos.make_diskette(work / "BOOT.IMG", system, runner)
        except (ProbeError, freedos.ImageError) as e:
            print(f"FAIL: cannot build the disks: {e}")
            return 1
        blkdebug_rules(work / "C.conf", c_failing)
        blkdebug_rules(work / "F.conf", root_sectors(work / "F.IMG"))
        argv_qemu = qemu_argv(work, [(work / "C.IMG", work / "C.conf"), (work / "D.IMG", None),
                                     (work / "E.IMG", None), (work / "F.IMG", work / "F.conf")])
        machine = subprocess.Popen(argv_qemu, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT)
        try:
            said = machine.communicate(timeout=BOOT_TIMEOUT)[0].decode(errors="replace").strip()
            hung = None
        except subprocess.TimeoutExpired:
            # The screen of the machine that waits, then the machine ended.
            hung = freedos.screen_of_hung_machine(work / "monitor.sock", work / "screen.bin") or "(blank)"
            machine.kill()
            said = machine.communicate()[0].decode(errors="replace").strip()
        results = work / "results"
        results.mkdir()
        freedos.read_diskette(work / "BOOT.IMG", results, "*.KZO")
        freedos.read_diskette(work / "BOOT.IMG", results, "*.LOG")

        def fetch(target: str, name: str) -> bytes | None:
            env = dict(os.environ, **freedos.MTOOLS_ENV)
            got = subprocess.run(["mtype", "-i", target, f"::/{name}"], env=env, stdin=subprocess.DEVNULL,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            return got.stdout if got.returncode == 0 else None

        outcome = Outcome(results, RUNS)
        if hung:
            # The diskette holds the results of the runs before the one that waits.
            ran = sum(1 for n in range(1, len(RUNS) + 1) if outcome.read(f"R{n}.KZO") is not None)
            failures = [f"the machine did not end within {BOOT_TIMEOUT} s, in run {ran + 1} "
                        f"({RUNS[ran].name if ran < len(RUNS) else 'after the runs'}); its screen:\n{hung}"]
        else:
            failures = check(outcome, fetch(e_target, "KOZ.LOG"), fetch(d_target, "LIST.TXT"))
        if opts.v:
            for n, run in enumerate(RUNS, 1):
                print(f"--- {n}. {run.name}: {run.args} (exit {outcome.exit_code(run.name)})")
                print(outcome.screen(run.name).rstrip())
        for f in failures:
            print("FAIL:", f)
        if failures and said:
            print("QEMU said:", said)
        print(f"{len(RUNS)} runs in one boot, {len(failures)} failed checks")
        return 1 if failures else 0
    finally:
        if opts.keep:
            print(f"kept: {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
