"""The world a case runs in: its trees and drives made on the host, with their
times, sparse files and generated files (numbered files, names of any byte),
and paths found in them as DOS finds them."""

from __future__ import annotations

import datetime
import os
import time
from pathlib import Path

from schema import Case, CaseError, encode_text, file_contents, is_sparse, parse_time


# Files and directories without a time of their own get this one (UTC, which is
# also the local time of both builds).
DEFAULT_TIME = "2000-01-01 12:00:00"


# A sparse host file may take this much room beyond its contents (the file
# system's blocks around them) and still count as sparse.
SPARSE_SLACK = 1024 * 1024


def uses_today(tree: dict) -> bool:
    return any(isinstance(v, dict) and str(v.get("time", "")).startswith("today") for v in tree.values())


def wait_past_midnight() -> None:
    """A tree dated by today must be searched on the same day: close to
    midnight (UTC, the local time of both builds) the case waits for the next day."""
    now = datetime.datetime.now(datetime.timezone.utc)
    left = 86400 - (now.hour * 3600 + now.minute * 60 + now.second + now.microsecond / 1e6)
    if left < 120:
        time.sleep(left + 1)


def build_tree(root: Path, tree: dict, sparse: dict[str, tuple[int, int]] | None = None) -> None:
    """Creates the files and directories of a tree under root, then gives every
    one of them its time (directories last, deepest first, since creating an
    entry changes its directory's time). A sparse file is its contents behind
    its hole, extended to its size without writing it; it must take no more
    room than its contents do. Given sparse (path -> size and the length of
    the contents), a sparse file is its contents alone, and its size is left
    for the disk image's directory entry."""
    root.mkdir(parents=True, exist_ok=True)
    if uses_today(tree):
        wait_past_midnight()
    dirs: dict[Path, int] = {root: parse_time(DEFAULT_TIME)}
    files: list[tuple[Path, int, bool]] = []
    unreadable: list[Path] = []
    for path, value in tree.items():
        target = root / path.strip("/")
        for parent in list(target.parents)[: len(Path(path.strip("/")).parts) - 1]:
            dirs.setdefault(parent, parse_time(DEFAULT_TIME))
        table = value if isinstance(value, dict) else {}
        when = parse_time(table.get("time", DEFAULT_TIME))
        if table.get("unreadable"):
            unreadable.append(target)
        if path.endswith("/"):
            target.mkdir(parents=True, exist_ok=True)
            dirs[target] = when
            continue
        target.parent.mkdir(parents=True, exist_ok=True)
        if "link" in table:
            target.symlink_to(table["link"])
            continue
        if "fifo" in table:
            os.mkfifo(target)
            files.append((target, when, False))
            continue
        data = file_contents(value)
        with open(target, "wb") as f:
            if sparse is not None and table.get("sparse"):
                f.write(data)
                sparse[path.strip("/")] = (table["size"], len(data))
            else:
                f.seek(table.get("hole", 0))
                f.write(data)
                if table.get("size", 0) > f.tell():
                    f.truncate(table["size"])
        if is_sparse(table) and target.stat().st_blocks * 512 > len(data) + SPARSE_SLACK:
            raise CaseError(f"{target}: the file system of the temporary trees does not keep files sparse")
        files.append((target, when, bool(table.get("readonly"))))
    for target, when, readonly in files:
        os.utime(target, (when, when))
        if readonly:
            target.chmod(0o444)
    for d in sorted(dirs, key=lambda p: len(p.parts), reverse=True):
        d.mkdir(parents=True, exist_ok=True)
        os.utime(d, (dirs[d], dirs[d]))
    for target in unreadable:  # last, since nothing can be made inside such a directory
        target.chmod(target.stat().st_mode & ~0o444)


def build_generated(root: Path, case: dict) -> None:
    """The files a case has generated rather than listed: `many` numbered files
    in a directory, and `byte_names`, one file for every byte from 1 to 255 a
    host name can hold (all but "/"), named "X", the byte, "Y". They get the
    default time, and so does the directory that holds them."""
    when = parse_time(DEFAULT_TIME)
    made: set[Path] = set()
    for path, pattern in case.get("many", {}).items():
        d = root / path.strip("/")
        d.mkdir(parents=True, exist_ok=True)
        data = encode_text(pattern.get("text", ""), "many")
        for n in range(1, pattern["count"] + 1):
            name = pattern["name"].format(n)
            target = d / name.rstrip("/")
            if name.endswith("/"):
                target.mkdir(exist_ok=True)
            else:
                with open(target, "wb") as f:
                    f.write(data)
            os.utime(target, (when, when))
        made.add(d)
    for path, text in case.get("byte_names", {}).items():
        d = root / path.strip("/")
        d.mkdir(parents=True, exist_ok=True)
        data = encode_text(text, "byte_names")
        for b in range(1, 256):
            if b == ord("/"):
                continue
            target = os.path.join(os.fsencode(d), b"X" + bytes([b]) + b"Y")
            with open(target, "wb") as f:
                f.write(data)
            os.utime(target, (when, when))
        made.add(d)
    for d in sorted(made, key=lambda p: len(p.parts), reverse=True):
        for p in [d] + [q for q in d.parents if q != root and root in q.parents]:
            os.utime(p, (when, when))


def find_path(root: Path, relative: str) -> Path | None:
    """The file under root whose path matches relative, ignoring case in every
    name (DOS names are upper-cased on the way out); None when there is none."""
    here = root
    for part in relative.split("/"):
        if not here.is_dir():
            return None
        exact = here / part
        if exact.exists():
            here = exact
            continue
        found = [p for p in here.iterdir() if p.name.upper() == part.upper()]
        if not found:
            return None
        here = found[0]
    return here


def make_drives(case: Case, root: Path,
                sparse: dict[str, dict[str, tuple[int, int]]] | None = None) -> dict[str, Path]:
    """Builds drive C and the case's other drives under root. Given sparse,
    the sparse files are their contents alone, and their sizes are kept there
    by drive letter (see build_tree)."""
    drives = {"C": root / "C"}
    trees = [("C", case.data.get("tree", {}))] + [(k.upper(), t) for k, t in case.data.get("drives", {}).items()]
    for letter, tree in trees:
        drives[letter] = root / letter
        build_tree(drives[letter], tree, None if sparse is None else sparse.setdefault(letter, {}))
        if letter == "C":
            build_generated(drives["C"], case.data)
    return drives


def host_cwd(case: Case, drive_c: Path) -> Path:
    """The directory of the case's cwd, found as DOS finds it (ignoring case)
    and made when the tree does not hold it."""
    cwd = case.data.get("cwd", "").replace("\\", "/").strip("/")
    if not cwd:
        return drive_c
    found = find_path(drive_c, cwd)
    if found is None:
        found = drive_c / cwd
        found.mkdir(parents=True)
    return found
