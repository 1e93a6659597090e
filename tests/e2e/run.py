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
case passes on all of them or it shows a difference between them.

The output is one line per failing case followed by what differed, and a
closing line "N passed, N failed" (", N skipped" when some cases belong to the
other build only). The exit status is 0 only when nothing failed.
"""

from __future__ import annotations

import argparse
import calendar
import concurrent.futures
import copy
import dataclasses
import datetime
import difflib
import fnmatch
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import tomllib
from pathlib import Path

import freedos

# --- The world both builds are given --------------------------------------------

# The shell's environment block under DOSBox, which is the caller's block in every
# DOS run: its size and its entries before the batch file sets anything. The host
# block file is made the same, so that room arithmetic agrees.
SHELL_BLOCK_SIZE = 1088
SHELL_BLOCK_ENTRIES = [
    ("PATH", "Z:\\"),
    ("COMSPEC", "Z:\\COMMAND.COM"),
    ("BLASTER", "A220 I7 D1 H5 T6"),
]

# Files and directories without a time of their own get this one (UTC, which is
# also the local time of both builds).
DEFAULT_TIME = "2000-01-01 12:00:00"

# The drive that holds the runner's own files under DOSBox, and DOSBox's own drive.
RUNNER_DRIVE = "Y"
# The targets a case runs on, and what "dos" in a case's `only` stands for.
TARGETS = ("host", "dosbox", "freedos")
DOS_TARGETS = ("dosbox", "freedos")
EXAMPLES = Path(__file__).resolve().parents[2] / "examples"  # the scripts users are given
RESERVED_DRIVES = {"C", RUNNER_DRIVE, "Z"}

SCREEN_COLUMNS = 80
SCREEN_ROWS = 25

HOST_TIMEOUT = 30
DOS_TIMEOUT = 60

DOSBOX_CONF = """\
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=normal
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
"""

# Characters that a batch file line cannot pass to a program or to SET.
BATCH_UNSAFE = set("<>|")

CASE_KEYS = {"name", "tree", "drives", "cwd", "args", "env", "stdin", "only", "why", "expect",
             "then", "keys", "console", "corrupt_program", "script",
             "many", "byte_names", "output", "timeout", "full_floppy", "dos_helpers", "batch",
             "dosbox_command", "fat", "utf8"}
EXPECT_KEYS = {"exit", "stdout", "screen", "files", "vars"}
TEXT_CHECK_KEYS = {"text", "contains", "lacks", "matches", "line_count", "every_line"}
FILE_CHECK_KEYS = TEXT_CHECK_KEYS | {"bytes"}
TREE_FILE_KEYS = {"text", "bytes", "size", "time", "readonly", "hidden", "system", "offset", "link", "fifo",
                  "unreadable", "sparse", "hole"}
# Attributes that only a DOS file system holds, and DOSBox does not show.
FAT_ONLY_KEYS = {"hidden", "system"}
TREE_DIR_KEYS = {"time", "unreadable"}
# Tree entries that only a host file system holds: each stands alone in its table.
HOST_ONLY_ENTRY_KEYS = {"link", "fifo"}
# Where a link may point outside the tree: devices only.
LINK_OUTSIDE_PREFIX = "/dev/"
# A file is written in full up to this size; a larger one is sparse (its size
# made by extending it, under FreeDOS by its directory entry alone).
WRITTEN_SIZE_LIMIT = 16 * 1024 * 1024
# The largest size a DOS directory entry holds (a 32-bit field).
DOS_SIZE_LIMIT = 0xFFFFFFFF
# A sparse host file may take this much room beyond its contents (the file
# system's blocks around them) and still count as sparse.
SPARSE_SLACK = 1024 * 1024
MANY_KEYS = {"count", "name", "text"}
MANY_LIMIT = 100000
# Standard output other than a file: closed, a device that is always full, or
# a pipe whose reader takes the first N lines and closes it ("head N").
OUTPUT_MODES = re.compile(r"closed|full|head ([1-9][0-9]{0,3})")


class CaseError(Exception):
    """A case that is not well formed; it fails with this message."""


# --- Cases ----------------------------------------------------------------------

@dataclasses.dataclass
class Case:
    """One run of the program and what it must produce. `problem` is set when the
    case could not be read; such a case fails on every build."""
    name: str
    data: dict
    problem: str = ""

    @property
    def expect(self) -> dict:
        return self.data.get("expect", {})


def case_targets(c: dict) -> set[str]:
    """The targets a case runs on: every one, or those its `only` names ("dos"
    is both DOS targets)."""
    only = c.get("only")
    if only is None:
        return set(TARGETS)
    named = [only] if isinstance(only, str) else only
    targets: set[str] = set()
    for t in named:
        targets |= set(DOS_TARGETS) if t == "dos" else {t}
    return targets


def with_defaults(defaults: dict, case: dict) -> dict:
    """A case with the file's [defaults] under it: a field the case gives
    replaces the default, except the tree, whose entries the case adds to (an
    entry of the case replaces the default entry of the same path)."""
    merged = copy.deepcopy(defaults)
    for key, value in case.items():
        if key == "tree" and isinstance(value, dict) and isinstance(merged.get("tree"), dict):
            merged["tree"].update(copy.deepcopy(value))
        else:
            merged[key] = copy.deepcopy(value)
    return merged


def load_cases(paths: list[str]) -> list[Case]:
    """Reads every case of the files named and of the .toml files in the
    directories named, in name order. A file that is not valid TOML gives one
    failing case named after the file."""
    files: list[Path] = []
    for p in map(Path, paths):
        files.extend(sorted(p.glob("*.toml")) if p.is_dir() else [p])
    cases: list[Case] = []
    for f in files:
        try:
            doc = tomllib.loads(f.read_text(encoding="utf-8"))
        except (OSError, UnicodeDecodeError, tomllib.TOMLDecodeError) as e:
            cases.append(Case(f"{f.stem}:", {}, f"cannot read {f}: {e}"))
            continue
        tables = doc.get("case", [])
        defaults = doc.get("defaults", {})
        if (set(doc) - {"case", "defaults"} or not isinstance(tables, list) or not tables
                or not isinstance(defaults, dict)):
            cases.append(Case(f"{f.stem}:", {}, f"{f}: expected [[case]] tables, a [defaults] table, and nothing else"))
            continue
        tables = [with_defaults(defaults, t) if isinstance(t, dict) else t for t in tables]
        seen: set[str] = set()
        for i, data in enumerate(tables, 1):
            if not isinstance(data, dict):
                cases.append(Case(f"{f.stem}:#{i}", {}, "expected a [[case]] table"))
                continue
            name = data.get("name")
            full = f"{f.stem}:{name if isinstance(name, str) and name else '#' + str(i)}"
            case = Case(full, data)
            try:
                if not isinstance(name, str) or not name:
                    raise CaseError("no name")
                if name in seen:
                    raise CaseError("a second case of this name in the file")
                seen.add(name)
                validate_case(data)
            except CaseError as e:
                case.problem = str(e)
            cases.append(case)
    return cases


def _check_keys(where: str, table, allowed: set[str]) -> None:
    if not isinstance(table, dict):
        raise CaseError(f"{where}: expected a table")
    unknown = set(table) - allowed
    if unknown:
        raise CaseError(f"{where}: unknown field(s) {', '.join(sorted(unknown))}")


def _check_batch_safe(where: str, value: str, case: dict) -> None:
    if case_targets(case) & set(DOS_TARGETS) and BATCH_UNSAFE & set(value):
        raise CaseError(f'{where} holds one of < > | which a batch line cannot pass: '
                        'make the case only = "host" and say why')


def validate_case(c: dict) -> None:
    """Rejects fields the runner does not know and values it cannot carry out, so
    that a typing mistake fails the case instead of weakening it."""
    _check_keys("case", c, CASE_KEYS)
    only = c.get("only")
    if only is not None:
        named = [only] if isinstance(only, str) else only
        if (not isinstance(named, list) or not named
                or not all(isinstance(t, str) and t in TARGETS + ("dos",) for t in named)):
            raise CaseError('only must be "host", "dos" (DOSBox and FreeDOS), "dosbox" or "freedos", '
                            'or a list of them')
    if "fat" in c:
        if isinstance(c["fat"], bool) or c["fat"] not in freedos.FAT_TYPES:
            raise CaseError(f"fat: expected {' or '.join(map(str, freedos.FAT_TYPES))}")
        if "freedos" not in case_targets(c):
            raise CaseError("fat: only FreeDOS's disks are FAT16 or FAT32, and the case does not run there")
    if only is not None or "fat" in c:
        if not isinstance(c.get("why"), str) or not c["why"].strip():
            raise CaseError("a case for one build only, or one FAT type only, must say why")
    elif "why" in c:
        raise CaseError("why without only or fat")
    validate_tree("tree", c.get("tree", {}))
    drives = c.get("drives", {})
    _check_keys("drives", drives, set(drives))
    for letter, tree in drives.items():
        if len(letter) != 1 or not letter.isalpha() or letter.upper() in RESERVED_DRIVES:
            raise CaseError(f"drives: {letter!r} is not a letter the case may use "
                            f"(C, {RUNNER_DRIVE} and Z are taken)")
        validate_tree(f"drives.{letter}", tree)
    for key in ("cwd", "args", "stdin"):
        if key in c and not isinstance(c[key], str):
            raise CaseError(f"{key}: expected a string")
    if ".." in Path(c.get("cwd", "").replace("\\", "/")).parts:
        raise CaseError("cwd: must stay inside the tree")
    _check_batch_safe("args", c.get("args", ""), c)
    then = c.get("then", [])
    if not isinstance(then, list) or not all(isinstance(a, str) for a in then):
        raise CaseError("then: expected a list of argument texts")
    for i, a in enumerate(then):
        _check_batch_safe(f"then[{i}]", a, c)
    keys = c.get("keys", "")
    if not isinstance(keys, str) or any(not 0 < ord(k) < 256 for k in keys) or len(keys) > 15:
        raise CaseError("keys: expected up to 15 characters with codes 1 to 255")
    script = c.get("script")
    if script is not None:
        if not isinstance(script, str) or not re.fullmatch(r"[a-z0-9_]{1,8}", script):
            raise CaseError("script: expected the name of an example (examples/NAME.sh and NAME.BAT)")
        for path in (EXAMPLES / f"{script}.sh", EXAMPLES / f"{script.upper()}.BAT"):
            if not path.is_file():
                raise CaseError(f"script: {path} is missing")
        if c.get("then") or c.get("console") or c.get("keys") or "stdout" in c.get("expect", {}):
            raise CaseError("script: runs the example alone, without then, console or keys, and "
                            "shows everything on the screen (a batch file's output cannot be redirected "
                            "in DOSBox): check the screen")
    batch = c.get("batch")
    if batch is not None:
        _check_keys("batch", batch, set(batch))
        if not batch or not all(re.fullmatch(r"[A-Z0-9_]{1,8}\.BAT", n) and isinstance(t, str) for n, t in batch.items()):
            raise CaseError('batch: expected batch files by 8.3 name, such as { "CASE.BAT" = "..." }')
        if not case_targets(c) <= set(DOS_TARGETS):
            raise CaseError('batch: a batch file runs on DOS only: make the case only = "dos" or "freedos" '
                            'and say why')
        if script is not None or c.get("then") or c.get("console") or c.get("keys") or "stdout" in c.get("expect", {}):
            raise CaseError("batch: the first batch file runs alone, without script, then, console or keys, "
                            "and shows everything on the screen: check the screen")
        encode_text("".join(batch.values()), "batch")
    for key in ("console", "corrupt_program"):
        if not isinstance(c.get(key, False), bool):
            raise CaseError(f"{key}: expected true or false")
    if c.get("console") and "stdout" in c.get("expect", {}):
        raise CaseError("a console case has no standard output of its own to check: check the screen")
    env = c.get("env", {})
    _check_keys("env", env, set(env))
    for name, value in env.items():
        if not re.fullmatch(r"[A-Za-z0-9_$#@!&'(){}~^.-]+", name):
            raise CaseError(f"env: {name!r} is not a variable name a batch file can set")
        if name.upper().startswith("KOZ_DRIVE_") or name.upper() == "KOZ_ENV_BLOCK":
            raise CaseError(f"env: {name} is set by the runner")
        if value is False:
            continue  # not set: the batch file removes it
        if not isinstance(value, str) or not value.strip():
            raise CaseError(f"env.{name}: expected a text that is not empty, or false")
        _check_batch_safe(f"env.{name}", value, c)
    typed_args = "" if c.get("utf8") else c.get("args", "")
    encode_text(typed_args + c.get("stdin", "") + "".join(v for v in env.values() if v is not False), "case")
    block_after_sets(env)
    validate_host_world(c)

    e = c.get("expect", {})
    _check_keys("expect", e, EXPECT_KEYS)
    if not isinstance(e.get("exit", 0), int) or not 0 <= e.get("exit", 0) <= 255:
        raise CaseError("expect.exit: expected a number from 0 to 255")
    for key in ("stdout", "screen"):
        if key in e:
            validate_text_check(f"expect.{key}", e[key], TEXT_CHECK_KEYS)
    files = e.get("files", {})
    _check_keys("expect.files", files, set(files))
    sparse = sparse_files(c)
    for path, want in files.items():
        letter, rest = split_drive(path)
        if not isinstance(want, bool):
            validate_text_check(f"expect.files.{path!r}", want, FILE_CHECK_KEYS)
            if (letter, rest.upper()) in sparse:
                raise CaseError(f"expect.files.{path!r}: a sparse file is not read back (under FreeDOS its "
                                "clusters do not hold its size): check only that it is there, true or false")
    vars_ = e.get("vars", {})
    _check_keys("expect.vars", vars_, set(vars_))
    for name, want in vars_.items():
        if not isinstance(want, (str, bool)):
            raise CaseError(f"expect.vars.{name}: expected a text, true or false")


def validate_tree(where: str, tree) -> None:
    _check_keys(where, tree, set(tree))
    for path, value in tree.items():
        if path.startswith("/") or ".." in Path(path).parts or not path.strip("/"):
            raise CaseError(f"{where}: {path!r} is not a path inside the drive")
        if isinstance(value, str):
            if path.endswith("/") and value:
                raise CaseError(f"{where}: directory {path!r} cannot have contents")
            encode_text(value, f"{where}.{path!r}")
            continue
        _check_keys(f"{where}.{path!r}", value, TREE_DIR_KEYS if path.endswith("/") else TREE_FILE_KEYS)
        special = HOST_ONLY_ENTRY_KEYS & set(value)
        if special:
            if len(value) != 1:
                raise CaseError(f"{where}.{path!r}: {', '.join(sorted(special))} stands alone in its table")
            if "fifo" in value and value["fifo"] is not True:
                raise CaseError(f"{where}.{path!r}: fifo must be true")
            if "link" in value:
                validate_link(f"{where}.{path!r}", path, value["link"])
            continue
        if not isinstance(value.get("unreadable", False), bool):
            raise CaseError(f"{where}.{path!r}: unreadable must be true or false")
        if "text" in value and "bytes" in value:
            raise CaseError(f"{where}.{path!r}: text or bytes, not both")
        file_contents(value)
        if "time" in value:
            parse_time(value["time"])
        if not isinstance(value.get("size", 0), int) or value.get("size", 0) < 0:
            raise CaseError(f"{where}.{path!r}: size must be a number of bytes")
        if not isinstance(value.get("sparse", False), bool):
            raise CaseError(f"{where}.{path!r}: sparse must be true or false")
        hole = value.get("hole", 0)
        if not isinstance(hole, int) or isinstance(hole, bool) or hole < 0:
            raise CaseError(f"{where}.{path!r}: hole must be a number of bytes")
        if value.get("sparse") and "size" not in value:
            raise CaseError(f"{where}.{path!r}: a sparse file needs its size")
        if not is_sparse(value) and value.get("size", 0) > WRITTEN_SIZE_LIMIT:
            raise CaseError(f"{where}.{path!r}: a file larger than {WRITTEN_SIZE_LIMIT} bytes is not written "
                            "out: give it sparse = true")


def validate_link(where: str, path: str, target) -> None:
    """A link points inside the drive (relative to its own directory) or at a device."""
    if not isinstance(target, str) or not target:
        raise CaseError(f"{where}.link: expected the text of the link")
    if target.startswith("/"):
        if not target.startswith(LINK_OUTSIDE_PREFIX):
            raise CaseError(f"{where}.link: a link may leave the tree only for a device ({LINK_OUTSIDE_PREFIX}...)")
        return
    resolved = os.path.normpath(os.path.join(os.path.dirname(path.strip("/")), target))
    if resolved == ".." or resolved.startswith("../"):
        raise CaseError(f"{where}.link: {target!r} leads out of the drive")


def validate_host_world(c: dict) -> None:
    """The fields that build what only a host file system holds (links, FIFOs,
    unreadable entries, names of any byte, a standard output that is not a
    file), the generated files, and the case's own time limit."""
    targets = case_targets(c)

    def need_host(what: str) -> None:
        if targets != {"host"}:
            raise CaseError(f'{what}: DOS cannot reproduce it: make the case only = "host" and say why')

    def need_dos(what: str, why: str) -> None:
        if not targets <= set(DOS_TARGETS):
            raise CaseError(f'{what}: {why}: make the case only = "dos" and say why')
    trees = [("tree", c.get("tree", {}))] + [(f"drives.{k}", t) for k, t in c.get("drives", {}).items()]
    for where, tree in trees:
        for path, value in tree.items():
            if isinstance(value, dict) and (HOST_ONLY_ENTRY_KEYS | {"unreadable"}) & set(value):
                need_host(f"{where}.{path!r}")
            if isinstance(value, dict) and is_sparse(value) and sparse_end(value) > DOS_SIZE_LIMIT:
                need_host(f"{where}.{path!r}: a file larger than {DOS_SIZE_LIMIT} bytes")
            if isinstance(value, dict) and value.get("hole") and "freedos" in targets:
                raise CaseError(f'{where}.{path!r}: hole: FreeDOS\'s disks are filled by copying files, and '
                                'a file with a hole would be copied in full: make the case only = ["host", '
                                '"dosbox"] and say why')
            if isinstance(value, dict) and FAT_ONLY_KEYS & set(value):
                if targets != {"freedos"}:
                    raise CaseError(f'{where}.{path!r}: only a FAT disk holds hidden and system files, and '
                                    'DOSBox does not show them: make the case only = "freedos" and say why')
                for key in FAT_ONLY_KEYS & set(value):
                    if not isinstance(value[key], bool):
                        raise CaseError(f"{where}.{path!r}: {key} must be true or false")
    many = c.get("many", {})
    _check_keys("many", many, set(many))
    for path, pattern in many.items():
        where = f"many.{path!r}"
        if not path.endswith("/") or path.startswith("/") or ".." in Path(path).parts:
            raise CaseError(f"{where}: expected a directory path inside the drive, ending in /")
        _check_keys(where, pattern, MANY_KEYS)
        count = pattern.get("count")
        if not isinstance(count, int) or not 1 <= count <= MANY_LIMIT:
            raise CaseError(f"{where}.count: expected a number from 1 to {MANY_LIMIT}")
        name = pattern.get("name")
        try:
            first, second = name.format(1), name.format(2)
        except (AttributeError, IndexError, KeyError, ValueError):
            raise CaseError(f"{where}.name: expected a name with one {{}} field for the number, "
                            "such as F{:05d}.TXT") from None
        if first == second or "/" in first.rstrip("/") or "\\" in first:
            raise CaseError(f"{where}.name: every number must give a name of its own, without separators "
                            "(a trailing / makes directories)")
        encode_text(first + pattern.get("text", ""), where)
    byte_names = c.get("byte_names", {})
    _check_keys("byte_names", byte_names, set(byte_names))
    for path, text in byte_names.items():
        need_host(f"byte_names.{path!r}")
        if not path.endswith("/") or path.startswith("/") or ".." in Path(path).parts:
            raise CaseError(f"byte_names.{path!r}: expected a directory path inside the drive, ending in /")
        if not isinstance(text, str):
            raise CaseError(f"byte_names.{path!r}: expected the text every file holds")
        encode_text(text, f"byte_names.{path!r}")
    if "utf8" in c:
        need_host("utf8")
        if not isinstance(c["utf8"], bool):
            raise CaseError("utf8: expected true or false")
    if "output" in c:
        need_host("output")
        if not isinstance(c["output"], str) or not OUTPUT_MODES.fullmatch(c["output"]):
            raise CaseError('output: expected "closed", "full" or "head N"')
        if c["output"] in ("closed", "full") and "stdout" in c.get("expect", {}):
            raise CaseError(f"output {c['output']}: there is no standard output to check")
        if c.get("then") or c.get("keys") or c.get("console") or c.get("script"):
            raise CaseError("output: one run of the program, without then, keys, console or script")
    if "dos_helpers" in c:
        need_dos("dos_helpers", "only DOS runs them")
        if not isinstance(c["dos_helpers"], list) or not all(
                isinstance(h, str) and re.fullmatch(r"[A-Z]{1,8}\.COM", h) for h in c["dos_helpers"]):
            raise CaseError('dos_helpers: expected a list of helper names such as "RESIDENT.COM"')
    if "dosbox_command" in c:
        if targets != {"dosbox"}:
            raise CaseError('dosbox_command: only DOSBox has it: make the case only = "dosbox" and say why')
        if not isinstance(c["dosbox_command"], str) or not re.fullmatch(r"[ -~]{1,100}", c["dosbox_command"]):
            raise CaseError('dosbox_command: expected one DOSBox command line such as "VER SET 3 20"')
    if "full_floppy" in c:
        need_dos("full_floppy", "the host has no disk to fill")
        f = c["full_floppy"]
        _check_keys("full_floppy", f, {"letter", "free"})
        if f.get("letter") != "B" or f["letter"] in c.get("drives", {}):
            raise CaseError('full_floppy.letter: expected "B" (under FreeDOS, A: is the boot diskette)')
        free = f.get("free")
        if not isinstance(free, int) or free % FLOPPY_CLUSTER or not 0 <= free // FLOPPY_CLUSTER <= FLOPPY_CLUSTERS:
            raise CaseError(f"full_floppy.free: expected a multiple of {FLOPPY_CLUSTER} bytes, "
                            f"at most {FLOPPY_CLUSTERS * FLOPPY_CLUSTER}")
    timeout = c.get("timeout")
    if timeout is not None and (not isinstance(timeout, int) or not 1 <= timeout <= 3600):
        raise CaseError("timeout: expected a number of seconds from 1 to 3600")


def validate_text_check(where: str, want, allowed: set[str]) -> None:
    if isinstance(want, str):
        return
    _check_keys(where, want, allowed)
    if not want:
        raise CaseError(f"{where}: nothing to check")
    for key in ("contains", "lacks", "matches"):
        if key in want and not (isinstance(want[key], list) and all(isinstance(x, str) for x in want[key])):
            raise CaseError(f"{where}.{key}: expected a list of texts")
    if "line_count" in want and (not isinstance(want["line_count"], int) or want["line_count"] < 0):
        raise CaseError(f"{where}.line_count: expected a number of lines")
    if "every_line" in want and not isinstance(want["every_line"], str):
        raise CaseError(f"{where}.every_line: expected a regular expression")
    for pattern in want.get("matches", []) + ([want["every_line"]] if "every_line" in want else []):
        try:
            re.compile(pattern)
        except re.error as err:
            raise CaseError(f"{where}.matches: {pattern!r}: {err}") from None
    if "bytes" in want:
        parse_hex(want["bytes"], f"{where}.bytes")
        if len(want) > 1:
            raise CaseError(f"{where}: bytes cannot be combined with other checks")


def encode_text(text: str, where: str) -> bytes:
    """The bytes of a text as DOS sees them: code page 437."""
    try:
        return text.encode("cp437")
    except UnicodeEncodeError as e:
        raise CaseError(f"{where}: {text[e.start]!r} is not in code page 437") from None


def typed_bytes(c: dict, text: str, where: str) -> bytes:
    """The bytes of a text the program is given as typed (its arguments, its
    own environment): code page 437, or, in a case with `utf8`, UTF-8 as a
    Linux terminal and shell hand it over."""
    return text.encode("utf-8") if c.get("utf8") else encode_text(text, where)


def decode_bytes(data: bytes) -> str:
    return data.decode("cp437")


def parse_hex(text, where: str) -> bytes:
    try:
        return bytes.fromhex(text)
    except (TypeError, ValueError):
        raise CaseError(f"{where}: expected hexadecimal digits") from None


def parse_time(text) -> int:
    """Seconds since 1970 of a "YYYY-MM-DD HH:MM:SS" time taken as UTC; the
    date may be "today" or "today-N" (N days before), by the clock now."""
    m = re.fullmatch(r"today(?:-(\d+))? (.*)", text) if isinstance(text, str) else None
    if m:
        day = datetime.datetime.now(datetime.timezone.utc).date() - datetime.timedelta(days=int(m.group(1) or 0))
        text = f"{day.isoformat()} {m.group(2)}"
    try:
        t = datetime.datetime.strptime(text, "%Y-%m-%d %H:%M:%S")
    except (TypeError, ValueError):
        raise CaseError(f"time {text!r}: expected YYYY-MM-DD HH:MM:SS, today or today-N HH:MM:SS") from None
    return calendar.timegm(t.timetuple())


def uses_today(tree: dict) -> bool:
    return any(isinstance(v, dict) and str(v.get("time", "")).startswith("today") for v in tree.values())


def wait_past_midnight() -> None:
    """A tree dated by today must be searched on the same day: close to
    midnight (UTC, the local time of both builds) the case waits for the next day."""
    now = datetime.datetime.now(datetime.timezone.utc)
    left = 86400 - (now.hour * 3600 + now.minute * 60 + now.second + now.microsecond / 1e6)
    if left < 120:
        time.sleep(left + 1)


def file_contents(value) -> bytes:
    """The bytes of a tree file given as a text or as a table."""
    if isinstance(value, str):
        return encode_text(value, "tree")
    if "bytes" in value:
        data = parse_hex(value["bytes"], "tree bytes")
    else:
        data = encode_text(value.get("text", ""), "tree text")
    offset = value.get("offset", 0)
    if not isinstance(offset, int) or offset < 0:
        raise CaseError("tree: offset must be a number of bytes")
    data = b"." * offset + data
    size = value.get("size")
    if isinstance(size, int) and size < len(data):
        raise CaseError(f"tree: size {size} is smaller than the contents")
    return data


def is_sparse(value) -> bool:
    """Whether a tree file's table makes a sparse file: one whose size is not
    written out (sparse = true, or a hole in front of its contents)."""
    return isinstance(value, dict) and bool(value.get("sparse") or value.get("hole"))


def sparse_end(value: dict) -> int:
    """The size of a sparse file: its size, or the end of what follows its hole."""
    return max(value.get("size", 0), value.get("hole", 0) + len(file_contents(value)))


def sparse_files(c: dict) -> set[tuple[str, str]]:
    """The sparse files of a case, as (drive letter, upper-cased path)."""
    trees = [("C", c.get("tree", {}))] + [(k.upper(), t) for k, t in c.get("drives", {}).items()]
    return {(letter, path.strip("/").upper()) for letter, tree in trees if isinstance(tree, dict)
            for path, value in tree.items() if is_sparse(value)}


def split_drive(path: str) -> tuple[str, str]:
    """("C", "WORK/A.TXT") of "WORK/A.TXT"; ("E", "X.TXT") of "E:X.TXT" or "E:/X.TXT"."""
    m = re.fullmatch(r"([A-Za-z]):[/\\]?(.*)", path)
    letter, rest = (m.group(1).upper(), m.group(2)) if m else ("C", path)
    rest = rest.replace("\\", "/").strip("/")
    if not rest or ".." in Path(rest).parts:
        raise CaseError(f"{path!r} is not a path of a file on a drive")
    return letter, rest


def block_after_sets(env: dict) -> list[tuple[str, str]]:
    """The caller's environment entries once the batch file has run its SET
    lines: SET upper-cases the name, drops trailing blanks of the value,
    moves a variable it replaces to the end, and removes one set to nothing
    (false)."""
    entries = list(SHELL_BLOCK_ENTRIES)
    for name, value in env.items():
        name = name.upper()
        entries = [e for e in entries if e[0] != name]
        if value is not False:
            entries.append((name, value.rstrip(" ")))
    used = sum(len(encode_text(f"{n}={v}", "env")) + 1 for n, v in entries) + 1
    if used > SHELL_BLOCK_SIZE:
        raise CaseError(f"env: {used} bytes do not fit the {SHELL_BLOCK_SIZE}-byte block")
    return entries


# --- Trees ----------------------------------------------------------------------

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


# --- The screen -----------------------------------------------------------------

class Screen:
    """An 80 by 25 text screen that the host build's screen output is played on,
    so that the host screen can be compared with DOS video memory. A line feed
    starts a new line (the host ends its lines with LF alone), writing the last
    column wraps at once as the BIOS does, and the bottom row scrolls. The ANSI
    cursor and erase sequences are carried out; attributes are ignored."""

    def __init__(self) -> None:
        self.rows = [[" "] * SCREEN_COLUMNS for _ in range(SCREEN_ROWS)]
        self.row = 0
        self.column = 0

    def _line_feed(self) -> None:
        self.row += 1
        if self.row == SCREEN_ROWS:
            del self.rows[0]
            self.rows.append([" "] * SCREEN_COLUMNS)
            self.row = SCREEN_ROWS - 1

    def _put(self, ch: str) -> None:
        self.rows[self.row][self.column] = ch
        self.column += 1
        if self.column == SCREEN_COLUMNS:
            self.column = 0
            self._line_feed()

    def _control(self, params: str, final: str) -> None:
        numbers = [int(p) if p.isdigit() else 0 for p in params.split(";")]
        first = numbers[0]
        line = self.rows[self.row]
        if final in "Hf":
            row = first or 1
            column = numbers[1] if len(numbers) > 1 and numbers[1] else 1
            self.row = min(row, SCREEN_ROWS) - 1
            self.column = min(column, SCREEN_COLUMNS) - 1
        elif final == "K":
            spans = {0: (self.column, SCREEN_COLUMNS), 1: (0, self.column + 1)}
            start, end = spans.get(first, (0, SCREEN_COLUMNS))
            line[start:end] = [" "] * (end - start)
        elif final == "J" and first == 2:
            self.rows = [[" "] * SCREEN_COLUMNS for _ in range(SCREEN_ROWS)]
        elif final == "J" and first == 0:
            line[self.column:] = [" "] * (SCREEN_COLUMNS - self.column)
            for r in range(self.row + 1, SCREEN_ROWS):
                self.rows[r] = [" "] * SCREEN_COLUMNS
        elif final in "ABCD":
            step = first or 1
            if final == "A":
                self.row = max(0, self.row - step)
            elif final == "B":
                self.row = min(SCREEN_ROWS - 1, self.row + step)
            elif final == "C":
                self.column = min(SCREEN_COLUMNS - 1, self.column + step)
            else:
                self.column = max(0, self.column - step)

    def write(self, text: str) -> None:
        i = 0
        while i < len(text):
            ch = text[i]
            i += 1
            if ch == "\n":
                self.column = 0
                self._line_feed()
            elif ch == "\r":
                self.column = 0
            elif ch == "\b":
                self.column = max(0, self.column - 1)
            elif ch == "\a":
                pass
            elif ch == "\t":
                self.column = min(SCREEN_COLUMNS - 1, (self.column // 8 + 1) * 8)
            elif ch == "\x1b":
                m = re.compile(r"\[([0-9;?]*)([@-~])").match(text, i)
                if m:
                    self._control(m.group(1).lstrip("?"), m.group(2))
                    i = m.end()
                else:
                    i += 1
            else:
                self._put(ch)

    def lines(self) -> list[str]:
        return screen_lines("\n".join("".join(r) for r in self.rows))


def screen_lines(text: str) -> list[str]:
    """Screen rows compared as lines: trailing blanks stripped, trailing empty
    rows dropped."""
    lines = [line.rstrip(" ") for line in text.replace("\r\n", "\n").split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


# --- Runs -----------------------------------------------------------------------

@dataclasses.dataclass
class Outcome:
    """What one run left behind. A field is None when it could not be read, and
    the matching `*_missing` text says why."""
    exit_code: int | None = None
    exit_missing: str = ""
    stdout: bytes | None = None
    screen: list[str] | None = None
    screen_missing: str = ""
    variables: dict[str, str] | None = None
    vars_missing: str = ""
    drives: dict[str, Path] = dataclasses.field(default_factory=dict)
    failure: str = ""        # the run itself went wrong (timeout, cannot start)
    detail: str = ""         # extra text shown with -v


# Cases run in threads. A program copied for a case is open for writing while
# it is made; a process another thread forks in that time holds the descriptor
# until its exec, and starting the copy then fails with "Text file busy". So
# programs are made, and processes started, one at a time.
SPAWN_LOCK = threading.Lock()


def spawn(argv: list, **kw) -> subprocess.Popen:
    with SPAWN_LOCK:
        return subprocess.Popen(argv, **kw)


def run_process(argv: list, timeout: int, merge: bool = False, output: str = "", on_timeout=None,
                **kw) -> tuple[subprocess.CompletedProcess | None, str]:
    """Runs a program in a session of its own and ends that session if the
    program outlives timeout seconds. With merge, standard output and standard
    error arrive together as standard error, as a terminal would show them.
    output, when given, is a case's standard output other than a file: closed,
    full (/dev/full), or "head N", a pipe read for N lines and then closed."""
    head = int(output.split()[1]) if output.startswith("head") else 0
    stdout: int | object = subprocess.PIPE
    if output == "full":
        stdout = open("/dev/full", "wb")
    elif output == "closed":
        kw["preexec_fn"] = lambda: os.close(1)
    if head:
        return run_with_head(argv, timeout, head, **kw)
    try:
        p = spawn(argv, start_new_session=True, stdout=stdout,
                             stderr=subprocess.STDOUT if merge else subprocess.PIPE, **kw)
    except OSError as e:
        return None, f"cannot start {argv[0]}: {e}"
    finally:
        if stdout is not subprocess.PIPE:
            stdout.close()
    try:
        out, err = p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        seen = on_timeout() if on_timeout else ""
        os.killpg(p.pid, signal.SIGKILL)
        p.communicate()
        return None, f"did not finish within {timeout} s" + ("; its screen then:\n" + seen if seen else "")
    if merge:
        out, err = b"", out
    return subprocess.CompletedProcess(argv, p.returncode, out or b"", err), ""


def run_with_head(argv: list, timeout: int, lines: int,
                  **kw) -> tuple[subprocess.CompletedProcess | None, str]:
    """Runs a program whose standard output is a pipe that a reader closes
    after the first lines, as `program | head -N` does; the standard output
    returned is those lines."""
    import threading
    with tempfile.TemporaryFile() as err_file:
        try:
            p = spawn(argv, start_new_session=True, stdout=subprocess.PIPE, stderr=err_file, **kw)
        except OSError as e:
            return None, f"cannot start {argv[0]}: {e}"
        taken: list[bytes] = []

        def take():
            for _ in range(lines):
                line = p.stdout.readline()
                if not line:
                    break
                taken.append(line)
            p.stdout.close()

        reader = threading.Thread(target=take, daemon=True)
        reader.start()
        try:
            p.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            return None, f"did not finish within {timeout} s"
        reader.join(timeout=5)
        err_file.seek(0)
        return subprocess.CompletedProcess(argv, p.returncode, b"".join(taken), err_file.read()), ""


def unprivileged_user(case: Case) -> tuple[int, int] | None:
    """The user and group a case runs as: the unprivileged user nobody when
    the case has unreadable entries and the runner is root, who could read
    them anyway; None to run as the runner."""
    def has_unreadable(tree: dict) -> bool:
        return any(isinstance(v, dict) and v.get("unreadable") for v in tree.values())
    trees = [case.data.get("tree", {})] + list(case.data.get("drives", {}).values())
    if os.geteuid() != 0 or not any(has_unreadable(t) for t in trees):
        return None
    import pwd
    entry = pwd.getpwnam("nobody")
    return entry.pw_uid, entry.pw_gid


def hand_over(root: Path, user: tuple[int, int]) -> None:
    """Gives the user everything under root, root included."""
    for p in [root] + list(root.rglob("*")):
        os.lchown(p, *user)


def case_args(case: Case) -> str:
    """The argument text; trailing blanks never reach a DOS program."""
    return case.data.get("args", "").rstrip(" ")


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


# --- A full floppy disk -----------------------------------------------------------
#
# A 360 KiB FAT12 image for DOSBox's imgmount: 512-byte sectors, 1 KiB
# clusters, 354 of them. All but the free ones belong to FILL.DAT, so a
# program that writes more than the free bytes finds the disk full, as DOS
# reports it. Afterwards the files of its root directory are copied out to a
# host directory, where the case's file checks find them.

FLOPPY_SECTOR = 512
FLOPPY_CLUSTER = 1024
FLOPPY_SECTORS = 720
FLOPPY_FAT_SECTORS = 2
FLOPPY_ROOT_ENTRIES = 112
FLOPPY_FIRST_DATA = 1 + 2 * FLOPPY_FAT_SECTORS + FLOPPY_ROOT_ENTRIES * 32 // FLOPPY_SECTOR  # sector 12
FLOPPY_CLUSTERS = (FLOPPY_SECTORS - FLOPPY_FIRST_DATA) * FLOPPY_SECTOR // FLOPPY_CLUSTER  # 354


def fat12_set(fat: bytearray, cluster: int, value: int) -> None:
    at = cluster * 3 // 2
    if cluster % 2 == 0:
        fat[at] = value & 0xFF
        fat[at + 1] = (fat[at + 1] & 0xF0) | (value >> 8)
    else:
        fat[at] = (fat[at] & 0x0F) | ((value & 0x0F) << 4)
        fat[at + 1] = value >> 4


def fat12_get(fat: bytes, cluster: int) -> int:
    at = cluster * 3 // 2
    word = fat[at] | fat[at + 1] << 8
    return word >> 4 if cluster % 2 else word & 0xFFF


def make_full_floppy(path: Path, free: int) -> None:
    image = bytearray(FLOPPY_SECTORS * FLOPPY_SECTOR)
    boot = (b"\xEB\x3C\x90" + b"KOZTEST " + FLOPPY_SECTOR.to_bytes(2, "little") + bytes([FLOPPY_CLUSTER // FLOPPY_SECTOR])
            + (1).to_bytes(2, "little") + bytes([2]) + FLOPPY_ROOT_ENTRIES.to_bytes(2, "little")
            + FLOPPY_SECTORS.to_bytes(2, "little") + bytes([0xFD]) + FLOPPY_FAT_SECTORS.to_bytes(2, "little")
            + (9).to_bytes(2, "little") + (2).to_bytes(2, "little") + bytes(8)
            + bytes([0, 0, 0x29]) + (0x19940307).to_bytes(4, "little") + b"NO NAME    " + b"FAT12   ")
    image[:len(boot)] = boot
    image[510:512] = b"\x55\xAA"
    fat = bytearray(FLOPPY_FAT_SECTORS * FLOPPY_SECTOR)
    fat[0:3] = b"\xFD\xFF\xFF"
    used = FLOPPY_CLUSTERS - free // FLOPPY_CLUSTER
    for c in range(2, 2 + used):
        fat12_set(fat, c, c + 1 if c + 1 < 2 + used else 0xFFF)
    for copy in range(2):
        at = (1 + copy * FLOPPY_FAT_SECTORS) * FLOPPY_SECTOR
        image[at:at + len(fat)] = fat
    if used:
        entry = (b"FILL    DAT" + bytes([0x20]) + bytes(10) + (0x6000).to_bytes(2, "little")
                 + (0x2821).to_bytes(2, "little") + (2).to_bytes(2, "little")
                 + (used * FLOPPY_CLUSTER).to_bytes(4, "little"))
        at = (1 + 2 * FLOPPY_FAT_SECTORS) * FLOPPY_SECTOR
        image[at:at + 32] = entry
    path.write_bytes(bytes(image))


def copy_out_floppy(image_path: Path, target: Path) -> None:
    """The files of the image's root directory (FILL.DAT aside) into target."""
    image = image_path.read_bytes()
    fat = image[FLOPPY_SECTOR:FLOPPY_SECTOR * (1 + FLOPPY_FAT_SECTORS)]
    target.mkdir(parents=True, exist_ok=True)
    root_at = (1 + 2 * FLOPPY_FAT_SECTORS) * FLOPPY_SECTOR
    for i in range(FLOPPY_ROOT_ENTRIES):
        e = image[root_at + 32 * i:root_at + 32 * (i + 1)]
        if e[0] == 0:
            break
        if e[0] == 0xE5 or e[11] & 0x18:
            continue
        name = e[0:8].decode("cp437").rstrip()
        ext = e[8:11].decode("cp437").rstrip()
        full = name + ("." + ext if ext else "")
        if full == "FILL.DAT":
            continue
        size = int.from_bytes(e[28:32], "little")
        cluster = int.from_bytes(e[26:28], "little")
        data = bytearray()
        while 2 <= cluster < 0xFF8 and len(data) < size:
            at = (FLOPPY_FIRST_DATA + (cluster - 2) * FLOPPY_CLUSTER // FLOPPY_SECTOR) * FLOPPY_SECTOR
            data += image[at:at + FLOPPY_CLUSTER]
            cluster = fat12_get(fat, cluster)
        (target / full).write_bytes(bytes(data[:size]))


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


def run_arguments(case: Case) -> list[str]:
    """The argument texts of the runs of a case: args, then each of then."""
    return [case_args(case)] + [a.rstrip(" ") for a in case.data.get("then", [])]


def corrupt_last_byte(path: Path) -> None:
    """Changes the last byte of a program file: data on both builds (the .COM
    ends in its initialised data, the host program in its section table), so
    the program still runs and only its self-test can notice."""
    data = bytearray(path.read_bytes())
    data[-1] ^= 0x01
    path.write_bytes(bytes(data))


def run_in_terminal(argv: list, timeout: int, keys: bytes, console: bool,
                    **kw) -> tuple[subprocess.CompletedProcess | None, str]:
    """Runs the host program with an 80 x 25 pseudo-terminal as its controlling
    terminal, the keys already typed. Its screen is what the terminal received
    (returned as standard error); standard output goes to the terminal too when
    console is true, else into a file (the reader of a pipe would own the keys)."""
    import fcntl
    import pty
    import struct
    import termios
    import threading
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    mode = termios.tcgetattr(slave)
    mode[3] &= ~termios.ECHO            # typed keys must not show as text
    mode[1] &= ~termios.ONLCR           # the program's own line ends, unchanged
    termios.tcsetattr(slave, termios.TCSANOW, mode)
    if keys:
        os.write(master, keys)

    def take_terminal():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    received: list[bytes] = []

    def drain():
        while True:
            try:
                chunk = os.read(master, 4096)
            except OSError:
                return
            if not chunk:
                return
            received.append(chunk)

    import tempfile
    captured = tempfile.TemporaryFile()
    try:
        p = spawn(argv, stdin=slave, stdout=slave if console else captured,
                             stderr=slave, preexec_fn=take_terminal, **kw)
    except OSError as e:
        os.close(master)
        os.close(slave)
        captured.close()
        return None, f"cannot start {argv[0]}: {e}"
    os.close(slave)
    reader = threading.Thread(target=drain, daemon=True)
    reader.start()
    try:
        p.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        p.kill()
        p.communicate()
        os.close(master)
        captured.close()
        return None, f"did not finish within {timeout} s"
    reader.join(timeout=5)
    os.close(master)
    captured.seek(0)
    out = captured.read()
    captured.close()
    return subprocess.CompletedProcess(argv, p.returncode, out, b"".join(received)), ""


def run_host(case: Case, root: Path, koz: Path, timeout: int) -> Outcome:
    """One run of the host build: drive C is a temporary directory, the caller's
    block a file in another, standard input a file or nothing, no terminal, and
    the screen text on standard error, which is the screen."""
    out = Outcome(drives=make_drives(case, root / "drives"))
    env_dir = root / "env"
    env_dir.mkdir()
    block_file = env_dir / "BLOCK.ENV"
    env = case.data.get("env", {})
    block = b"".join(encode_text(f"{n}={v}", "env") + b"\0" for n, v in block_after_sets(env)) + b"\0"
    block_file.write_bytes(block.ljust(SHELL_BLOCK_SIZE, b"\0"))
    process_env: dict[str, str | bytes] = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TZ": "UTC", "LANG": "C",
        "COMSPEC": "/bin/sh", "KOZ_ENV_BLOCK": str(block_file)}
    process_env.update({f"KOZ_DRIVE_{letter}": str(path) for letter, path in out.drives.items()})
    process_env.update({n.upper(): typed_bytes(case.data, v.rstrip(" "), "env") for n, v in env.items()
                        if v is not False})
    for n in [n.upper() for n, v in env.items() if v is False]:
        process_env.pop(n, None)
    program = koz
    user = unprivileged_user(case)
    if case.data.get("corrupt_program") or user:
        program = root / "koz"
        with SPAWN_LOCK:
            shutil.copyfile(koz, program)
            if case.data.get("corrupt_program"):
                corrupt_last_byte(program)
            program.chmod(0o755)
    cwd = host_cwd(case, out.drives["C"])
    run_as = {}
    if user:
        hand_over(root, user)
        run_as = {"user": user[0], "group": user[1], "extra_groups": []}
    stdout_all = b""
    screen = Screen()
    stderr_all = ""
    if case.data.get("script"):
        # The example as a user runs it: koz (and kozpath, built beside it)
        # on the PATH, its arguments split at blanks.
        bin_dir = root / "bin"
        bin_dir.mkdir()
        (bin_dir / "koz").symlink_to(Path(program).resolve())
        if (Path(koz).resolve().parent / "kozpath").exists():
            (bin_dir / "kozpath").symlink_to(Path(koz).resolve().parent / "kozpath")
        process_env["PATH"] = f"{bin_dir}:{process_env['PATH']}"
    for n, args in enumerate(run_arguments(case)):
        argv = [str(program)] + ([typed_bytes(case.data, args, "args")] if args else [])
        if case.data.get("script"):
            argv = ["sh", str(EXAMPLES / f"{case.data['script']}.sh")] + [encode_text(a, "args") for a in args.split()]
        keys = case.data.get("keys", "") if n == 0 else ""
        if keys or case.data.get("console"):
            done, failure = run_in_terminal(argv, timeout, encode_text(keys, "keys"),
                                            bool(case.data.get("console")), env=process_env, cwd=cwd)
        else:
            stdin = subprocess.DEVNULL
            if "stdin" in case.data:
                (root / "stdin").write_bytes(encode_text(case.data["stdin"], "stdin"))
                stdin = open(root / "stdin", "rb")
            try:
                done, failure = run_process(argv, timeout, merge=bool(case.data.get("script")),
                                            output=case.data.get("output", ""),
                                            stdin=stdin, env=process_env, cwd=cwd, **run_as)
            finally:
                if stdin is not subprocess.DEVNULL:
                    stdin.close()
        if done is None:
            out.failure = f"koz {failure}"
            return out
        out.exit_code = done.returncode if done.returncode >= 0 else None
        if out.exit_code is None:
            out.exit_missing = f"koz was ended by signal {-done.returncode}"
            break
        stdout_all += done.stdout
        screen.write(decode_bytes(done.stderr))
        stderr_all += decode_bytes(done.stderr)
    out.stdout = stdout_all
    out.screen = screen.lines()
    out.detail = "standard error:\n" + stderr_all if stderr_all else ""
    out.variables = parse_block(block_file.read_bytes()) if block_file.exists() else None
    if out.variables is None:
        out.vars_missing = "the block file is gone"
    return out


def parse_block(data: bytes) -> dict[str, str]:
    """The variables of an environment block: NAME=value entries ended by NUL,
    up to the empty entry."""
    found: dict[str, str] = {}
    for entry in data.split(b"\0"):
        if not entry:
            break
        name, _, value = decode_bytes(entry).partition("=")
        found.setdefault(name, value)
    return found


def batch_escape(text: str, for_set: bool, build: str = "dosbox") -> str:
    """A text as a batch line must spell it: the batch file halves "%%", and
    DOSBox's SET expands %...% once more (FreeCOM's does not)."""
    return text.replace("%", "%%%%" if for_set and build == "dosbox" else "%%")


def dos_batch(case: Case, cwd: str, has_screen_helper: bool, build: str = "dosbox") -> str:
    """The batch file that runs one DOS case: it sets the variables, enters the
    current directory, clears the screen, runs the program with its standard
    output (and input) redirected to the runner's drive, writes the exit code
    found by an IF ERRORLEVEL ladder, the screen and the variables. The ladder
    uses GOTO, since a redirection on an IF line takes effect even when the
    condition is false. Under FreeDOS the shell's block is first made to hold
    what DOSBox's holds (its COMSPEC is as long), so that room agrees."""
    y = (RUNNER_DRIVE if build == "dosbox" else freedos.RUNNER_DRIVE) + ":"
    lines = ["@echo off"]
    if build == "freedos":
        lines += [f"SET {n}={v}" for n, v in SHELL_BLOCK_ENTRIES if n != "COMSPEC"]
    shell_lines = len(lines)
    lines += [f"SET {n.upper()}={'' if v is False else batch_escape(v, True, build)}"
              for n, v in case.data.get("env", {}).items()]
    lines += ["C:", "CD \\" + cwd.replace("/", "\\").upper(), "CLS"]
    keys = case.data.get("keys", "")
    if keys:
        lines.append(f"{y}\\KEYS.COM " + " ".join(f"{ord(k):02X}" for k in keys))
    called = (f"{case.data['script'].upper()}.BAT" if case.data.get("script")
              else next(iter(case.data["batch"])) if case.data.get("batch") else None)
    if called:
        lines.insert(shell_lines, f"SET PATH={y}\\;Z:\\")
    for n, args in enumerate(run_arguments(case)):
        run = f"{y}\\KOZ.COM"
        if called:
            run = f"CALL {y}\\{called}"
        if args:
            run += " " + batch_escape(args, False)
        # FreeCOM leaves the blank in front of a redirection in the tail (as
        # DOS does), so the program would see a blank that DOSBox drops.
        blank = " " if build == "dosbox" else ""
        if not case.data.get("console") and not called:
            run += f"{blank}{'>' if n == 0 else '>>'} {y}\\OUT.KZO"
        if "stdin" in case.data:
            run += f"{blank}< {y}\\IN.KZO"
        lines.append(run)
    lines += [f"if errorlevel {n} goto rc{n}" for n in range(255, 0, -1)]
    lines.append("goto rc0")
    for n in range(255, -1, -1):
        lines += [f":rc{n}", f"echo {n} > {y}\\RC.KZO", "goto done"]
    lines.append(":done")
    if has_screen_helper:
        lines.append(f"{y}\\SCREEN.COM > {y}\\SCR.KZO")
    lines.append(f"SET > {y}\\VARS.KZO")
    return "\r\n".join(lines) + "\r\n"


def find_helper(helpers: Path | None, name: str) -> Path | None:
    if helpers is None or not helpers.is_dir():
        return None
    return next((p for p in helpers.iterdir() if p.name.upper() == name), None)


def stage_runner_files(case: Case, runner: Path, com: Path, helpers: Path | None,
                       build: str) -> tuple[str, bool]:
    """Fills the folder of the runner's drive: the program, the example a case
    runs, the helpers it needs, its standard input and the batch file. Returns
    why the case cannot run (or "") and whether the screen can be read."""
    runner.mkdir()
    shutil.copyfile(com, runner / "KOZ.COM")
    if case.data.get("corrupt_program"):
        corrupt_last_byte(runner / "KOZ.COM")
    if case.data.get("script"):
        name = f"{case.data['script'].upper()}.BAT"
        shutil.copyfile(EXAMPLES / name, runner / name)
    for name, text in case.data.get("batch", {}).items():
        (runner / name).write_bytes(encode_text(text.replace("\r\n", "\n").replace("\n", "\r\n"), "batch"))
    if case.data.get("keys"):
        keys_helper = find_helper(helpers, "KEYS.COM")
        if keys_helper is None:
            return "keys cannot be typed: no KEYS.COM among the helpers", False
        shutil.copyfile(keys_helper, runner / "KEYS.COM")
    for name in case.data.get("dos_helpers", []):
        helper = find_helper(helpers, name)
        if helper is None:
            return f"no {name} among the helpers", False
        shutil.copyfile(helper, runner / name)
    if build == "freedos":
        # FreeDOS's MORE is an external program: the diskette holds a stand-in.
        more = find_helper(helpers, "MORE.COM")
        if more is None:
            return "no MORE.COM among the helpers", False
        shutil.copyfile(more, runner / "MORE.COM")
    screen_helper = find_helper(helpers, "SCREEN.COM")
    if screen_helper:
        shutil.copyfile(screen_helper, runner / "SCREEN.COM")
    if "stdin" in case.data:
        (runner / "IN.KZO").write_bytes(encode_text(case.data["stdin"], "stdin"))
    cwd = case.data.get("cwd", "").replace("\\", "/").strip("/")
    (runner / "RUN.BAT").write_bytes(encode_text(dos_batch(case, cwd, screen_helper is not None, build), "batch"))
    return "", screen_helper is not None


def run_dos(case: Case, root: Path, com: Path, helpers: Path | None, timeout: int) -> Outcome:
    """One run of KOZ.COM in a headless DOSBox: the tree is mounted as C:, and a
    second directory holding the program, the screen helper, the batch file and
    the output files (all .KZO) as the runner's drive."""
    out = Outcome(drives=make_drives(case, root / "drives"))
    host_cwd(case, out.drives["C"])
    runner = root / RUNNER_DRIVE
    out.failure, has_screen = stage_runner_files(case, runner, com, helpers, "dosbox")
    if out.failure:
        return out
    (root / "dosbox.conf").write_text(DOSBOX_CONF)
    home = root / "home"
    home.mkdir()
    argv = ["dosbox", "-conf", str(root / "dosbox.conf"), "-noconsole"]
    for letter, path in list(out.drives.items()) + [(RUNNER_DRIVE, runner)]:
        argv += ["-c", f'mount {letter.lower()} "{path}"']
    floppy = case.data.get("full_floppy")
    if floppy:
        image = root / "FLOPPY.IMG"
        make_full_floppy(image, floppy["free"])
        argv += ["-c", f'imgmount {floppy["letter"].lower()} "{image}" -t floppy']
    if case.data.get("dosbox_command"):
        argv += ["-c", case.data["dosbox_command"]]
    argv += ["-c", f"call {RUNNER_DRIVE}:\\RUN.BAT", "-c", "exit"]
    env = dict(os.environ, TZ="UTC", HOME=str(home), SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    done, failure = run_process(argv, timeout, stdin=subprocess.DEVNULL, env=env)
    if done is None:
        out.failure = f"DOSBox {failure}"
        return out
    said = decode_bytes(done.stdout + done.stderr).strip()
    out.detail = "DOSBox said:\n" + said if said else ""
    if floppy:
        out.drives[floppy["letter"]] = root / "drives" / floppy["letter"]
        copy_out_floppy(image, out.drives[floppy["letter"]])

    read_back(out, runner, helpers, has_screen)
    return out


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


def read_back(out: Outcome, runner: Path, helpers: Path | None, has_screen_helper: bool) -> None:
    """What the batch file of a DOS run left in the runner's folder: the exit
    code, standard output, the screen and the caller's variables."""
    def read(name: str) -> bytes | None:
        p = runner / name
        return p.read_bytes() if p.exists() else None

    rc = read("RC.KZO")
    if rc is not None and rc.strip().isdigit():
        out.exit_code = int(rc.strip())
    else:
        out.exit_missing = "no exit code came back (the batch file did not go on after the program)"
    out.stdout = read("OUT.KZO")
    scr = read("SCR.KZO")
    if not has_screen_helper:
        out.screen_missing = ("the screen cannot be read: " +
                              (f"no SCREEN.COM in {helpers}" if helpers else "no --helpers given"))
    elif scr is None:
        out.screen_missing = "the screen was not read back (SCREEN.COM wrote nothing)"
    else:
        out.screen = screen_lines(decode_bytes(scr))
    variables = read("VARS.KZO")
    if variables is None:
        out.vars_missing = "the variables were not read back"
    else:
        out.variables = {}
        for line in decode_bytes(variables).replace("\r\n", "\n").split("\n"):
            if line:
                name, _, value = line.partition("=")
                out.variables.setdefault(name, value)


# --- Checks ---------------------------------------------------------------------

def visible(line: str) -> str:
    """A line as a diff shows it: control characters in caret form, and a "$"
    after a line that ends in blanks."""
    shown = "".join(f"^{chr(ord(c) ^ 64)}" if ord(c) < 32 or c == "\x7f" else c for c in line)
    return shown + "$" if line.endswith(" ") else shown


def quoted(text: str) -> str:
    return '"' + visible(text) + '"'


def diff(expected: list[str], actual: list[str]) -> list[str]:
    lines = difflib.unified_diff([visible(x) for x in expected], [visible(x) for x in actual],
                                 "expected", "actual", lineterm="", n=2)
    return list(lines)[2:] or ["(they differ only in where the text ends)"]


def check_lines(label: str, lines: list[str], want, pad_blank: bool,
                exact_text: tuple[str, str] | None = None) -> list[str]:
    """Problems of a text against a check: a string is the whole text; a table
    holds any of text (the whole text), contains (lines that must appear),
    lacks (lines that must not) and matches (regular expressions that the
    first lines match in order, in full). With pad_blank, lines beyond the end
    count as empty, as rows below the last written row of a screen are."""
    if isinstance(want, str):
        want = {"text": want}
    problems: list[str] = []
    if "text" in want:
        if exact_text is not None:
            expected_text, actual_text = exact_text
            if expected_text != actual_text:
                problems += [f"{label} differs:"] + diff(expected_text.split("\n"), actual_text.split("\n"))
        elif screen_lines(want["text"]) != lines:
            problems += [f"{label} differs:"] + diff(screen_lines(want["text"]), lines)
    for line in want.get("contains", []):
        if line not in lines:
            problems.append(f"{label} lacks the line {quoted(line)}")
    for line in want.get("lacks", []):
        if line in lines:
            problems.append(f"{label} has the line {quoted(line)}")
    counted = lines[:-1] if lines and lines[-1] == "" else lines  # a final line end ends the last line
    if "line_count" in want and len(counted) != want["line_count"]:
        problems.append(f"{label} has {len(counted)} lines, expected {want['line_count']}")
    if "every_line" in want:
        wrong = [line for line in counted if not re.fullmatch(want["every_line"], line)]
        if wrong:
            problems.append(f"{label}: {len(wrong)} lines do not match /{want['every_line']}/, the first "
                            f"{quoted(wrong[0])}")
    patterns = want.get("matches", [])
    for i, pattern in enumerate(patterns):
        line = lines[i] if i < len(lines) else ("" if pad_blank else None)
        if line is None:
            problems.append(f"{label} ends before line {i + 1}, which should match /{pattern}/")
        elif not re.fullmatch(pattern, line):
            problems.append(f"{label} line {i + 1} {quoted(line)} does not match /{pattern}/")
    if problems and ("contains" in want or "lacks" in want or "matches" in want):
        shown = ["  " + visible(x) for x in lines[:60]] + (["  ..."] if len(lines) > 60 else [])
        problems += [f"{label} was:"] + (shown or ["  (nothing)"])
    return problems


def bare_line_feeds(data: bytes) -> bool:
    return data.replace(b"\r\n", b"").count(b"\n") > 0


def check_stdout(out: Outcome, want, build: str) -> list[str]:
    """Standard output: the DOS build ends its lines with CR LF, the host build
    with LF; either way the case states them as LF."""
    if out.stdout is None:
        return ["standard output was not captured"]
    problems = []
    text = decode_bytes(out.stdout)
    if build in DOS_TARGETS:
        if bare_line_feeds(out.stdout):
            problems.append("standard output has a line ended by LF alone")
        text = text.replace("\r\n", "\n")
    expected = want if isinstance(want, str) else want.get("text", "")
    return problems + check_lines("standard output", text.split("\n"), want, False,
                                  (expected.replace("\r\n", "\n") if build in DOS_TARGETS else expected, text))


def check_file(drives: dict[str, Path], path: str, want) -> list[str]:
    """A file afterwards: false, absent; true, present; bytes, exactly those;
    otherwise a DOS text file, whose lines end in CR LF, checked as text."""
    letter, rest = split_drive(path)
    root = drives.get(letter)
    found = find_path(root, rest) if root else None
    if want is False:
        return [f"{path} exists"] if found else []
    if found is None or not found.is_file():
        return [f"{path} is missing"]
    if want is True:
        return []
    data = found.read_bytes()
    if isinstance(want, dict) and "bytes" in want:
        expected = parse_hex(want["bytes"], path)
        return [] if data == expected else [f"{path} differs:", f"  expected {expected.hex(' ')}",
                                             f"  actual   {data.hex(' ')}"]
    problems = [f"{path} has a line ended by LF alone"] if bare_line_feeds(data) else []
    text = decode_bytes(data).replace("\r\n", "\n")
    expected = want if isinstance(want, str) else want.get("text", "")
    return problems + check_lines(path, text.split("\n"), want, False, (expected, text))


def check_outcome(case: Case, out: Outcome, build: str) -> list[str]:
    """Everything that differs from what the case expects."""
    if out.failure:
        return [out.failure]
    e = case.expect
    problems = []
    want_exit = e.get("exit", 0)
    if out.exit_code is None:
        problems.append(out.exit_missing)
    elif out.exit_code != want_exit:
        problems.append(f"exit code {out.exit_code}, expected {want_exit}")
    if "stdout" in e:
        problems += check_stdout(out, e["stdout"], build)
    if "screen" in e:
        if out.screen is None:
            problems.append(out.screen_missing)
        else:
            problems += check_lines("screen", out.screen, e["screen"], True)
    for path, want in e.get("files", {}).items():
        problems += check_file(out.drives, path, want)
    if e.get("vars"):
        if out.variables is None:
            problems.append(out.vars_missing)
        else:
            for name, want in e["vars"].items():
                have = out.variables.get(name)
                if want is False and have is not None:
                    problems.append(f"variable {name} is set to {quoted(have)}")
                elif want is True and have is None:
                    problems.append(f"variable {name} is not set")
                elif isinstance(want, str) and have != want:
                    now = "not set" if have is None else quoted(have)
                    problems.append(f"variable {name} is {now}, expected {quoted(want)}")
    return problems


# --- Driver ---------------------------------------------------------------------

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
