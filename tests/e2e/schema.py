"""The case schema of the end-to-end runner: the fields a case may hold, the
checks that reject a case the runner cannot carry out, and the texts of a case
as the program sees them (code page 437)."""

from __future__ import annotations

import calendar
import copy
import dataclasses
import datetime
import os
import re
import tomllib
from pathlib import Path

from floppy import FLOPPY_CLUSTER, FLOPPY_CLUSTERS
import freedos


# The shell's environment block under DOSBox, which is the caller's block in every
# DOS run: its size and its entries before the batch file sets anything. The host
# block file is made the same, so that room arithmetic agrees.
SHELL_BLOCK_SIZE = 1088
SHELL_BLOCK_ENTRIES = [
    ("PATH", "Z:\\"),
    ("COMSPEC", "Z:\\COMMAND.COM"),
    ("BLASTER", "A220 I7 D1 H5 T6"),
]


# The drive that holds the runner's own files under DOSBox, and DOSBox's own drive.
RUNNER_DRIVE = "Y"
# The targets a case runs on, and what "dos" in a case's `only` stands for.
TARGETS = ("host", "dosbox", "freedos")
DOS_TARGETS = ("dosbox", "freedos")
EXAMPLES = Path(__file__).resolve().parents[2] / "examples"  # the scripts users are given
RESERVED_DRIVES = {"C", RUNNER_DRIVE, "Z"}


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


MANY_KEYS = {"count", "name", "text"}
MANY_LIMIT = 100000
# Standard output other than a file: closed, a device that is always full, or
# a pipe whose reader takes the first N lines and closes it ("head N").
OUTPUT_MODES = re.compile(r"closed|full|head ([1-9][0-9]{0,3})")


class CaseError(Exception):
    """A case that is not well formed; it fails with this message."""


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
