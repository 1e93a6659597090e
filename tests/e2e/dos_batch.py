"""What both DOS targets share: the batch file that runs a case, the runner's
drive it runs from, and what it leaves there afterwards."""

from __future__ import annotations

import shutil
from pathlib import Path

import freedos
from runs import Outcome, corrupt_last_byte, run_arguments, screen_lines
from schema import Case, EXAMPLES, RUNNER_DRIVE, SHELL_BLOCK_ENTRIES, decode_bytes, encode_text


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
