#!/usr/bin/env python3
"""Writes the DOS distribution of KOZ, a zip in the layout of DOS packages.

  APPINFO/KOZ.LSM       the program's metadata
  BIN/KOZ.COM           the program
  DOC/KOZ/KOZ.TXT       the manual: the detailed help, as koz /h writes it
  DOC/KOZ/LICENSE.TXT   the copying terms
  DOC/KOZ/*.BAT         the example batch files
  SOURCE/KOZ/BUILD.TXT  how to build and test from the sources
  SOURCE/KOZ/SOURCES.ZIP  the repository's files, as they are (long names,
                        LF line ends: they are built on a host, not on DOS)

Every name in the package is an upper-case 8.3 name, and every text file has
CR LF line ends. The version is the one the program's banner shows; the help's
version history must begin with it. Entry times (and the LSM's date) come from
SOURCE_DATE_EPOCH, else the last commit, so the same sources give the same zip.

usage: package.py --com KOZ.COM --source-dir DIR --output koz-dos.zip
"""
import argparse
import io
import os
import re
import subprocess
import sys
import time
import zipfile
from pathlib import Path

NAME_83 = re.compile(r"[A-Z0-9_$~!#%&'(){}@^`-]{1,8}(\.[A-Z0-9_$~!#%&'(){}@^`-]{1,3})?")

BUILD_TXT = """\
Building KOZ from its sources
=============================

The sources are in SOURCES.ZIP, with their long names: unpack it on a Linux
machine (Debian or a relative), which builds both programs, KOZ.COM for DOS
and koz for the host, with the same g++.

    tools/demo.sh        installs what is missing, builds both programs and
                         searches a sample tree
    tools/test.sh        builds both programs and runs every test (unit
                         tests, host end-to-end, DOSBox end-to-end)

The build alone:

    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
    cmake --build build

writes build/KOZ.COM and build/koz; the DOS package is then made by

    cmake --build build --target dos-package

which writes build/koz-dos.zip. README.md in the sources tells more.
"""


def fail(message: str) -> None:
    sys.exit(f"package.py: {message}")


def program_version(source: Path) -> str:
    """The version of the banner, checked against the help's newest release."""
    settings = (source / "src/driver/entry.h").read_text(encoding="ascii")
    found = re.search(r'"KOZ (\d+\.\d+[a-z]?)"_v', settings)
    if not found:
        fail("no banner version in src/driver/entry.h")
    version = found.group(1)
    help_text = (source / "src/driver/help.txt").read_text(encoding="ascii")
    history = help_text.split("VERSION HISTORY", 1)[-1]
    newest = re.search(r"^ +(\d+\.\d+[a-z]?) ", history, re.M)
    if not newest or newest.group(1) != version:
        fail(f"the help's version history does not begin with {version}")
    return version


def source_epoch(source: Path) -> int:
    if os.environ.get("SOURCE_DATE_EPOCH", "").isdigit():
        return int(os.environ["SOURCE_DATE_EPOCH"])
    try:
        done = subprocess.run(["git", "-C", str(source), "log", "-1", "--format=%ct"],
                              capture_output=True, text=True, check=True)
        return int(done.stdout.strip())
    except (OSError, subprocess.CalledProcessError, ValueError):
        return int(time.time())


def source_files(source: Path) -> list[str]:
    """The repository's files: tracked or new, not ignored; without git, the
    tree without its build directories."""
    try:
        done = subprocess.run(["git", "-C", str(source), "ls-files", "-z", "--cached", "--others",
                               "--exclude-standard"], capture_output=True, check=True)
        names = sorted({n for n in done.stdout.decode().split("\0") if n})
        return [n for n in names if (source / n).is_file()]
    except (OSError, subprocess.CalledProcessError):
        pass
    names = []
    for path in sorted(source.rglob("*")):
        rel = path.relative_to(source)
        if rel.parts[0].startswith(("build", ".git")) or "__pycache__" in rel.parts:
            continue
        if path.is_file():
            names.append(rel.as_posix())
    return names


def dos_text(data: bytes, what: str) -> bytes:
    """A text file with CR LF line ends, a line end after the last line."""
    text = data.replace(b"\r\n", b"\n")
    if b"\r" in text:
        fail(f"{what}: a CR that ends no line")
    if text and not text.endswith(b"\n"):
        text += b"\n"
    return text.replace(b"\n", b"\r\n")


def entry(name: str, stamp: tuple) -> zipfile.ZipInfo:
    info = zipfile.ZipInfo(name, date_time=stamp)
    info.compress_type = zipfile.ZIP_DEFLATED
    info.create_system = 0  # MS-DOS
    info.external_attr = 0x20  # archive
    return info


def zip_bytes(files: list[tuple[str, bytes]], stamp: tuple) -> bytes:
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as z:
        for name, data in files:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o100644 << 16
            z.writestr(info, data)
    return buffer.getvalue()


def main() -> None:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--com", type=Path, required=True, help="the built KOZ.COM")
    ap.add_argument("--source-dir", type=Path, required=True, help="the repository")
    ap.add_argument("--output", type=Path, required=True, help="the zip to write")
    opts = ap.parse_args()
    source = opts.source_dir.resolve()

    version = program_version(source)
    epoch = max(source_epoch(source), 315532800)  # zip times begin in 1980
    stamp = time.gmtime(epoch)[:6]
    entered = time.strftime("%Y-%m-%d", time.gmtime(epoch))

    lsm = "\n".join([
        "Begin3",
        "Title:          KOZ",
        f"Version:        {version}",
        f"Entered-date:   {entered}",
        "Description:    Finds files by name, place, attributes, size, date and",
        "                contents, and hands them to batch files: report lines,",
        "                environment variables, a command per file.",
        "Keywords:       find, file, search, batch, environment, wildcard, log",
        "Author:         The KOZ developers",
        "Maintained-by:  The KOZ developers",
        "Platforms:      DOS",
        "Copying-policy: MIT",
        "End",
    ]) + "\n"

    texts = [
        ("APPINFO/KOZ.LSM", lsm.encode("ascii")),
        ("DOC/KOZ/KOZ.TXT", (source / "src/driver/help.txt").read_bytes()),
        ("DOC/KOZ/LICENSE.TXT", (source / "LICENSE").read_bytes()),
    ]
    for example in sorted((source / "examples").glob("*.BAT")):
        texts.append((f"DOC/KOZ/{example.name}", example.read_bytes()))
    texts.append(("SOURCE/KOZ/BUILD.TXT", BUILD_TXT.encode("ascii")))

    members = [(name, dos_text(data, name)) for name, data in texts]
    members.insert(1, ("BIN/KOZ.COM", opts.com.read_bytes()))
    sources = [(n, (source / n).read_bytes()) for n in source_files(source)]
    members.append(("SOURCE/KOZ/SOURCES.ZIP", zip_bytes(sources, stamp)))

    for name, _ in members:
        for part in name.split("/"):
            if not NAME_83.fullmatch(part):
                fail(f"{name}: {part} is not an upper-case 8.3 name")

    opts.output.parent.mkdir(parents=True, exist_ok=True)
    partial = opts.output.with_name(opts.output.name + ".part")
    with zipfile.ZipFile(partial, "w") as z:
        for name, data in members:
            z.writestr(entry(name, stamp), data)
    partial.replace(opts.output)
    print(f"{opts.output}: KOZ {version}, {len(members)} files, {len(sources)} in SOURCES.ZIP")


if __name__ == "__main__":
    main()
