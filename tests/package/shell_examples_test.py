#!/usr/bin/env python3
"""The host examples of the manual page and of the README, run as a Linux user
types them: each under sh, with koz and kozpath on the PATH, from a directory
of a small tree where an unquoted * or ? would match files (so the shell
would hand koz other arguments than the example shows).

For every example koz must receive exactly the text the example shows, its
single quotes taken away (a backslash, a double quote or a blank the shell
ate, or a name the shell expanded, makes them differ), and end with status 0;
the examples that hand hits to Unix commands must reach the files.

    python3 tests/package/shell_examples_test.py SOURCE_DIR KOZ KOZPATH
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

# The first words of a line that is an example to run.
EXAMPLE_START = re.compile(r"^(koz|KOZ_PARMS=\S+ koz)( |$)")


def roff_text(line):
    """The text a roff line shows, for the escapes the manual page uses."""
    for escape, text in (("\\(dq", '"'), ("\\ ", " "), ("\\e", "\\"), ("\\-", "-"), ("\\&", ""), ("\\%", "")):
        line = line.replace(escape, text)
    return line


def man_examples(page: Path):
    """The examples of the manual page: every .B line that is a command with
    arguments (after the synopsis) and every line of a no-fill block that
    begins with koz; the no-fill block of the step-through loop as a whole."""
    examples, scripts = [], []
    in_synopsis = False
    block = None
    for raw in page.read_text().splitlines():
        if raw.startswith(".SH"):
            in_synopsis = raw.startswith(".SH SYNOPSIS")
        if raw == ".nf":
            block = []
            continue
        if raw == ".fi" and block is not None:
            text = [roff_text(l) for l in block if not l.startswith(".ft")]
            if any("ERRORLEVEL" in l for l in text):
                pass  # a DOS batch file, typed at no shell
            elif any(l.startswith("kozenv_create") for l in text):
                scripts.append("\n".join(text) + "\n")
            else:
                examples += [l for l in text if EXAMPLE_START.match(l)]
            block = None
            continue
        if block is not None:
            block.append(raw)
            continue
        if raw.startswith(".B ") and not in_synopsis:
            text = roff_text(raw[3:])
            if EXAMPLE_START.match(text) and " " in text.strip():
                examples.append(text)
    return examples, scripts


def readme_examples(readme: Path):
    """The README's host commands: the lines of its indented blocks typed at a
    "$ " prompt."""
    return [line[6:] for line in readme.read_text().splitlines() if line.startswith("    $ koz")]


def expected_tail(example):
    """What koz must receive: the text after "koz", up to a redirection, with
    the single quotes the shell takes away removed (the examples quote with
    single quotes only)."""
    if example.startswith("KOZ_PARMS="):
        return ""
    text = example[3:]
    text = re.split(r" (?:>|\|) ", text)[0]
    return text.replace("'", "").strip()


def make_tree(root: Path):
    """Drive C: with C:\\WORK holding a file for every pattern the examples
    use, and C:\\TEMP for a log."""
    work = root / "WORK"
    for d in ("WORK/SRC", "WORK/DOCS", "TEMP", "SAVED"):
        (root / d).mkdir(parents=True, exist_ok=True)
    files = {
        "AUTOEXEC.BAT": "@echo off\r\n",
        "WORK/A.TXT": "total due: 5\r\ninvoice\r\ntodo\r\n",
        "WORK/B.DOC": "invoice\r\n",
        "WORK/OLD.BAK": "old\r\n",
        "WORK/old copy.bak": "an aliased backup\r\n",
        "WORK/MAIN.C": "int main;\r\n",
        "WORK/MAIN.BAK": "old main\r\n",
        "WORK/RUN.LOG": "log\r\n",
        "WORK/X.TMP": "tmp\r\n",
        "WORK/SRC/UTIL.C": "util\r\n",
        "WORK/SRC/R.BAT": "rem\r\n",
        "WORK/DOCS/long file name.text": "a long host name\r\n",
        "WORK/DOCS/NOTES.TXT": "notes\r\n",
    }
    for name, text in files.items():
        (root / name).write_bytes(text.encode())
    # One-character names, for an unquoted /? or a ? in a pattern.
    (work / "Q").write_bytes(b"q")
    return work


def removed_backups(work: Path):
    left = sorted(p.name for p in work.rglob("*") if p.name.lower().endswith(".bak"))
    return [] if not left else [f"backups left: {left}"]


def run_example(example, koz, kozpath, base):
    drive = base / "c"
    work = make_tree(drive)
    bin_dir = base / "bin"
    bin_dir.mkdir()
    record = base / "record"
    # koz on the PATH records the arguments it is given, joined as DOS joins
    # them, and runs the real program.
    (bin_dir / "koz").write_text(f'#!/bin/sh\nprintf "%s" "$*" > "{record}"\nexec "{koz}" "$@"\n')
    (bin_dir / "koz").chmod(0o755)
    (bin_dir / "kozpath").symlink_to(kozpath)
    block = base / "BLOCK.ENV"
    block.write_bytes(b"PATH=C:\\DOS\0\0" + bytes(512))
    env = {"PATH": f"{bin_dir}:{os.environ.get('PATH', '/usr/bin:/bin')}", "TZ": "UTC", "LANG": "C",
           "HOME": str(base), "KOZ_DRIVE_C": str(drive), "KOZ_ENV_BLOCK": str(block), "COMSPEC": "/bin/sh"}
    shutil.copy(Path(__file__).resolve().parents[2] / "examples" / "kozenv.sh", work / "kozenv.sh")
    p = subprocess.run(["sh", "-c", example], cwd=work, env=env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=60)
    problems = []
    if p.returncode != 0:
        problems.append(f"exit status {p.returncode}: {p.stderr.decode(errors='replace')[-300:]}")
    if not EXAMPLE_START.match(example):
        # A script: it steps through the hits and ends after the last.
        if not p.stdout.startswith(b"hit: C:\\WORK\\"):
            problems.append(f"the loop showed {p.stdout!r}")
        return problems
    got = record.read_text() if record.exists() else None
    want = expected_tail(example)
    if got is None:
        problems.append("koz was not run")
    elif got != want and not example.startswith("KOZ_PARMS="):
        problems.append(f"koz received {got!r}, the example shows {want!r}")
    if "$(kozpath" in example:
        # The command reached the host files: a removed backup is gone, a
        # counted file was counted under its host name.
        if "rm --" in example:
            problems += removed_backups(work)
        if "gzip" in example:
            left = sorted(p.name for p in work.rglob("*") if p.name.upper().endswith(".LOG"))
            if left:
                problems.append(f"logs left: {left}")
        if "wc " in example and b"long file name.text" not in p.stdout and "*.TEX" in example:
            problems.append(f"wc did not count the long-named file: {p.stdout!r}")
    return problems


def main():
    source, koz, kozpath = Path(sys.argv[1]), Path(sys.argv[2]).resolve(), Path(sys.argv[3]).resolve()
    examples, scripts = man_examples(source / "man" / "koz.1")
    examples += readme_examples(source / "README.md")
    failures = 0
    if len(examples) < 10 or not scripts:
        print(f"shell examples: found only {len(examples)} examples and {len(scripts)} scripts")
        return 1
    for example in examples + scripts:
        base = Path(tempfile.mkdtemp(prefix="kozshell-"))
        try:
            problems = run_example(example, koz, kozpath, base)
        finally:
            shutil.rmtree(base, ignore_errors=True)
        if problems:
            failures += 1
            print(f"FAIL {example.strip()}")
            for problem in problems:
                print(f"    {problem}")
    print(f"shell examples: {len(examples) + len(scripts)} run, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
