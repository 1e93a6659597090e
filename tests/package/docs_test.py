#!/usr/bin/env python3
"""The manual page against the program and its help: it renders without a
warning; every switch the program accepts is documented as a switch in both
the help (src/driver/help.txt, what /H writes) and the manual page; both give
the same report-style samples and template codes; the page has its sections,
the environment variables of the host build and the IF ERRORLEVEL use.

usage: docs_test.py SOURCE_DIR
"""
import os
import re
import subprocess
import sys
from pathlib import Path

source = Path(sys.argv[1])
failures = []


def check(ok: bool, what: str) -> None:
    if not ok:
        failures.append(what)


def accepted_switches() -> list[str]:
    """The switches the settings ask for, as a user writes them: a letter
    asked for in either case in capitals, one asked for exactly as it is."""
    code = "".join(p.read_text() for p in sorted((source / "src/driver").glob("*.cpp")))
    found = {ch if exact == "true" else ch.upper()
             for ch, exact in re.findall(r"switch_(?:given|number|text)\('(.)', (true|false)", code)}
    if "usage_requested()" in code:
        found.add("?")
    # The extraction itself must not lose a switch the program is known to take.
    known = set("*?@ACcDEHIKLMNOPRSTUVXZ")
    check(known <= found, f"the switches found in the sources lack {''.join(sorted(known - found))}")
    return sorted(found)


def documents_switch(text: str, ch: str) -> bool:
    """The switch as a switch: "/" and the character, then no further letter
    (a metavariable n, as in /Tn or /Ln[=file], is allowed)."""
    pattern = r"(?<![\w/])/" + re.escape(ch) + r"(?:n?(?![A-Za-z])|$)"
    return re.search(pattern, text, re.M) is not None


env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
man = subprocess.run(["man", "--warnings", "-l", str(source / "man/koz.1")],
                     capture_output=True, text=True, env=env)
check(man.returncode == 0, f"man -l ended with {man.returncode}")
check(man.stderr == "", f"man -l warned:\n{man.stderr}")
page = man.stdout
help_text = (source / "src/driver/help.txt").read_text(encoding="ascii")

for ch in accepted_switches():
    check(documents_switch(help_text, ch), f"help.txt does not document /{ch}")
    check(documents_switch(page, ch), f"koz.1 does not document /{ch}")

# The report styles and template codes, with their samples, as the help gives them.
styles = re.findall(r"^ +(/O\d+  +\S.*?)$", help_text, re.M)
codes = re.findall(r"^ +(~[a-z]  .*?)$", help_text, re.M)
check(len(styles) == 13, f"help.txt lists {len(styles)} report styles")
check(len(codes) == 8, f"help.txt lists {len(codes)} template codes")
for line in styles + codes:
    check(re.search(r"^ +" + re.escape(line) + "$", page, re.M) is not None,
          f"koz.1 lacks the line: {line}")

headings = re.findall(r"^([A-Z][A-Z ]+)$", page, re.M)
want = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "ENVIRONMENT", "EXAMPLES"]
check([h for h in headings if h in want] == want, f"koz.1 sections out of order or missing: {headings}")
for name in ["KOZ_PARMS", "KOZ_DRIVE_A", "KOZ_LABEL_A", "KOZ_ENV_BLOCK", "COMSPEC"]:
    check(re.search(r"^ {7}" + name, page, re.M) is not None, f"koz.1 ENVIRONMENT lacks {name}")
for status in ["0", "1", "18"]:
    check(re.search(r"^ {7}" + status + r"\s", page, re.M) is not None, f"koz.1 EXIT STATUS lacks {status}")
check("IF ERRORLEVEL 18 GOTO DONE" in page, "koz.1 shows no IF ERRORLEVEL test")

# The help's batch example is the example file that the end-to-end cases run.
example = re.search(r"\n(      @ECHO OFF\n.*?\n      :END\n)", help_text, re.S)
shipped = (source / "examples/SHOWTXT.BAT").read_bytes().decode("ascii").split("\r\n")
check(example is not None and [line[6:] for line in example.group(1).splitlines()] + [""] == shipped,
      "the batch example of help.txt is not examples/SHOWTXT.BAT")

for f in failures:
    print("FAIL", f)
print(f"docs: {len(failures)} failures" if failures else "docs: the manual page agrees with the help")
sys.exit(1 if failures else 0)
