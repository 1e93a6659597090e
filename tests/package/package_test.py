#!/usr/bin/env python3
"""The DOS package, unpacked: its layout (upper-case 8.3 names, CR LF text
files, the metadata, the manual as the help, the very KOZ.COM that was built,
the sources), then BIN\\KOZ.COM run in a headless DOSBox from its own BIN
directory: the usage screen the host build writes, the manual byte for byte
as DOC\\KOZ\\KOZ.TXT holds it, the self-test, and a search of the package's
own DOC directory from elsewhere.

usage: package_test.py koz-dos.zip KOZ KOZ.COM SOURCE_DIR
"""
import io
import os
import re
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

package, koz, com, source = (Path(a) for a in sys.argv[1:5])
failures = []


def check(ok: bool, what: str) -> None:
    if not ok:
        failures.append(what)


def crlf(data: bytes) -> bytes:
    return data.replace(b"\n", b"\r\n")


with zipfile.ZipFile(package) as z:
    names = z.namelist()
    members = {n: z.read(n) for n in names}

for name in ["APPINFO/KOZ.LSM", "BIN/KOZ.COM", "DOC/KOZ/KOZ.TXT", "DOC/KOZ/LICENSE.TXT",
             "DOC/KOZ/STEPHITS.BAT", "DOC/KOZ/EACHFILE.BAT", "DOC/KOZ/BAKPAIR.BAT", "DOC/KOZ/AUDIT.BAT",
             "DOC/KOZ/SHOWTXT.BAT", "DOC/KOZ/INCBACK.BAT", "DOC/KOZ/NEWEST.BAT", "DOC/KOZ/STALE.BAT",
             "SOURCE/KOZ/BUILD.TXT", "SOURCE/KOZ/SOURCES.ZIP"]:
    check(name in members, f"{name} is missing")
for name, data in members.items():
    for part in name.split("/"):
        check(re.fullmatch(r"[A-Z0-9_~-]{1,8}(\.[A-Z0-9_~-]{1,3})?", part) is not None,
              f"{name}: {part} is no upper-case 8.3 name")
    if name.endswith((".LSM", ".TXT", ".BAT")):
        check(b"\n" in data and data.count(b"\n") == data.count(b"\r\n") == data.count(b"\r"),
              f"{name} is not a CR LF text")

lsm = members.get("APPINFO/KOZ.LSM", b"").decode("ascii", "replace")
for field in ["Begin3", "Title:          KOZ", "Version:        1.09a", "Author:         The KOZ developers",
              "Platforms:      DOS", "Copying-policy: MIT", "End"]:
    check(field + "\r\n" in lsm, f"KOZ.LSM lacks the line {field!r}")
check(members.get("BIN/KOZ.COM") == com.read_bytes(), "BIN/KOZ.COM is not the KOZ.COM that was built")
manual = members.get("DOC/KOZ/KOZ.TXT", b"")
check(manual == crlf((source / "src/driver/help.txt").read_bytes()), "KOZ.TXT is not help.txt with CR LF")
sources = zipfile.ZipFile(io.BytesIO(members.get("SOURCE/KOZ/SOURCES.ZIP", b""))).namelist() \
    if "SOURCE/KOZ/SOURCES.ZIP" in members else []
for name in ["CMakeLists.txt", "LICENSE", "README.md", "src/driver/help.txt", "man/koz.1", "tools/package.py"]:
    check(name in sources, f"SOURCES.ZIP lacks {name}")
check(not any(n.startswith(("build", ".git/")) for n in sources), "SOURCES.ZIP holds build or git files")

usage = subprocess.run([str(koz), "/?"], capture_output=True, stdin=subprocess.DEVNULL).stdout

with tempfile.TemporaryDirectory() as tmp:
    root = Path(tmp)
    unpacked = root / "pkg"
    zipfile.ZipFile(package).extractall(unpacked)
    out = root / "out"
    out.mkdir()
    home = root / "home"
    home.mkdir()
    steps = [("USAGE", "CD \\BIN", "KOZ /? > D:\\USAGE.OUT"),
             ("HELP", "CD \\BIN", "KOZ /H > D:\\HELP.OUT"),
             ("SEAL", "CD \\BIN", "KOZ /* > NUL"),
             ("LIST", "CD \\DOC\\KOZ", "C:\\BIN\\KOZ *.BAT /O1 > D:\\LIST.OUT")]
    batch = ["@echo off", "C:"]
    for n, (name, cd, run) in enumerate(steps):
        batch += [cd, run, f"if errorlevel 1 goto bad{n}", f"echo ok > D:\\{name}.RC", f"goto end{n}",
                  f":bad{n}", f"echo failed > D:\\{name}.RC", f":end{n}"]
    (out / "RUN.BAT").write_bytes(crlf("\n".join(batch).encode("ascii") + b"\n"))
    (root / "dosbox.conf").write_text("[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncycles=max\n"
                                      "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n")
    argv = ["dosbox", "-conf", str(root / "dosbox.conf"), "-noconsole",
            "-c", f'mount c "{unpacked}"', "-c", f'mount d "{out}"', "-c", "call D:\\RUN.BAT", "-c", "exit"]
    env = dict(os.environ, HOME=str(home), TZ="UTC", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    try:
        subprocess.run(argv, capture_output=True, stdin=subprocess.DEVNULL, env=env, timeout=120)
    except subprocess.TimeoutExpired:
        check(False, "DOSBox did not end within 120 s")

    def result(name: str) -> bytes:
        path = out / name
        return path.read_bytes() if path.exists() else b""

    for name, _, run in steps:
        check(result(f"{name}.RC").strip() == b"ok", f"{run}: {result(name + '.RC').strip() or b'no result'}")
    check(usage.startswith(b"Syntax: \n") and result("USAGE.OUT") == crlf(usage),
          "KOZ /? from BIN does not write the usage screen of the host build")
    check(result("HELP.OUT") == manual, "KOZ /H does not write DOC\\KOZ\\KOZ.TXT")
    listed = result("LIST.OUT").decode("ascii", "replace").split("\r\n")
    for example in ["AUDIT.BAT", "BAKPAIR.BAT", "EACHFILE.BAT", "INCBACK.BAT", "NEWEST.BAT", "SHOWTXT.BAT", "STALE.BAT",
                    "STEPHITS.BAT"]:
        check(example in listed, f"C:\\BIN\\KOZ *.BAT in DOC\\KOZ does not list {example}")

for f in failures:
    print("FAIL", f)
print(f"dos package: {len(failures)} failures" if failures else "dos package: layout and DOSBox runs as expected")
sys.exit(1 if failures else 0)
