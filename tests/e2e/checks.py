"""The checks of the end-to-end runner: what a run left behind against what
its case expects, and the report of every difference."""

from __future__ import annotations

import difflib
import re
from pathlib import Path

from runs import Outcome, screen_lines
from schema import Case, DOS_TARGETS, decode_bytes, parse_hex, split_drive
from world import find_path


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
