"""The FreeDOS target: KOZ.COM under FreeDOS in QEMU, the drives FAT disk
images made and read back by freedos.py."""

from __future__ import annotations

import subprocess
from pathlib import Path

from dos_batch import read_back, stage_runner_files
from floppy import copy_out_floppy, make_full_floppy
import freedos
from runs import Outcome, run_process
from schema import Case, CaseError, FAT_ONLY_KEYS, RUNNER_DRIVE, decode_bytes, split_drive
from world import host_cwd, make_drives


def for_freedos(case: Case) -> Case:
    """The case as FreeDOS runs it: the runner's files are on the boot diskette,
    so the texts that name the runner's drive Y: name A: there."""
    def swap(v):
        if isinstance(v, str):
            return v.replace(RUNNER_DRIVE + ":\\", freedos.RUNNER_DRIVE + ":\\")
        if isinstance(v, list):
            return [swap(x) for x in v]
        if isinstance(v, dict):
            return {k: swap(x) for k, x in v.items()}
        return v
    return Case(case.name, swap(case.data), case.problem)


def fat_attributes(tree: dict) -> dict[str, set[str]]:
    """The hidden and system letters a tree asks for, by path."""
    found: dict[str, set[str]] = {}
    for path, value in tree.items():
        if isinstance(value, dict):
            letters = {k[0].upper() for k in freedos_keys(value)}
            if letters:
                found[path] = letters
    return found


def freedos_keys(value: dict) -> list[str]:
    return [k for k in sorted(FAT_ONLY_KEYS) if value.get(k)]


def run_freedos(case: Case, root: Path, com: Path, helpers: Path | None, system: Path,
                timeout: int, fat: int) -> Outcome:
    """One run of KOZ.COM under FreeDOS in QEMU: the tree is the hard disk C:
    (FAT16, or FAT32 larger than 2 GiB), the case's other drives D:, E: and F:
    (of the same FAT type), and the boot diskette A: holds the system, the
    program, the helpers, the batch file and, afterwards, the output files (all
    .KZO). A sparse file is copied with its contents alone, and its directory
    entry is then given its size."""
    others = sorted(k.upper() for k in case.data.get("drives", {}))
    if others != list(freedos.DISK_LETTERS[1:1 + len(others)]):
        raise CaseError(f"drives {', '.join(others)}: FreeDOS gives hard disks the letters "
                        f"{', '.join(freedos.DISK_LETTERS[1:])} in order, with none left out")
    sparse: dict[str, dict[str, tuple[int, int]]] = {}
    out = Outcome(drives=make_drives(case, root / "drives", sparse))
    host_cwd(case, out.drives["C"])
    runner = root / freedos.RUNNER_DRIVE
    out.failure, has_screen = stage_runner_files(case, runner, com, helpers, "freedos")
    if out.failure:
        return out
    trees = {"C": case.data.get("tree", {})}
    trees.update({k.upper(): t for k, t in case.data.get("drives", {}).items()})
    disks: list[Path] = []
    targets: dict[str, str] = {}
    try:
        for letter in freedos.DISK_LETTERS[:1 + len(others)]:
            image = root / f"{letter}.IMG"
            targets[letter] = freedos.make_disk(image, f"{letter}_DRIVE", freedos.tree_bytes(out.drives[letter]),
                                                fat, letter == "C")
            freedos.fill_disk(targets[letter], out.drives[letter], fat_attributes(trees[letter]))
            freedos.set_sizes(image, {path: size for path, (size, _) in sparse[letter].items()})
            disks.append(image)
        diskette = root / "BOOT.IMG"
        freedos.make_diskette(diskette, system, runner)
    except freedos.ImageError as e:
        out.failure = f"cannot make the disks: {e}"
        return out
    floppy = case.data.get("full_floppy")
    floppy_image = None
    if floppy:
        floppy_image = root / "FLOPPY.IMG"
        make_full_floppy(floppy_image, floppy["free"])
    monitor = root / "monitor.sock"
    argv = freedos.qemu_command(diskette, disks, floppy_image, monitor)
    done, failure = run_process(argv, timeout, stdin=subprocess.DEVNULL,
                                on_timeout=lambda: freedos.screen_of_hung_machine(monitor, root / "screen.bin"))
    if done is None:
        out.failure = f"QEMU {failure}"
        return out
    said = decode_bytes(done.stdout + done.stderr).strip()
    out.detail = f"QEMU ended with {done.returncode}" + (", and said:\n" + said if said else "")
    freedos.read_diskette(diskette, runner, "*.KZO")
    read_back(out, runner, helpers, has_screen)
    # The drives as DOS left them, for the file checks. A sparse file's entry
    # first gets back the length its clusters hold, which is what is copied out.
    checked = {split_drive(path)[0] for path in case.expect.get("files", {})}
    try:
        for letter in sorted(checked & set(targets)):
            freedos.set_sizes(root / f"{letter}.IMG", {path: written for path, (_, written) in sparse[letter].items()},
                              missing_ok=True)
            out.drives[letter] = root / "after" / letter
            freedos.copy_out(targets[letter], out.drives[letter])
    except freedos.ImageError as e:
        out.failure = f"cannot read the disks back: {e}"
        return out
    if floppy:
        out.drives[floppy["letter"]] = root / "after" / floppy["letter"]
        copy_out_floppy(floppy_image, out.drives[floppy["letter"]])
    return out
