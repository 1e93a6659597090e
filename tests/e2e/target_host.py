"""The host target: build/koz on a temporary tree, its screen played on an
80 by 25 text screen, its terminal a pseudo-terminal when keys are typed."""

from __future__ import annotations

import fcntl
import os
import pty
import pwd
import re
import shutil
import struct
import subprocess
import tempfile
import termios
import threading
from pathlib import Path

from runs import Outcome, SPAWN_LOCK, corrupt_last_byte, run_arguments, run_process, screen_lines, spawn
from schema import Case, EXAMPLES, SHELL_BLOCK_SIZE, block_after_sets, decode_bytes, encode_text, typed_bytes
from world import host_cwd, make_drives


SCREEN_COLUMNS = 80
SCREEN_ROWS = 25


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


def unprivileged_user(case: Case) -> tuple[int, int] | None:
    """The user and group a case runs as: the unprivileged user nobody when
    the case has unreadable entries and the runner is root, who could read
    them anyway; None to run as the runner."""
    def has_unreadable(tree: dict) -> bool:
        return any(isinstance(v, dict) and v.get("unreadable") for v in tree.values())
    trees = [case.data.get("tree", {})] + list(case.data.get("drives", {}).values())
    if os.geteuid() != 0 or not any(has_unreadable(t) for t in trees):
        return None
    entry = pwd.getpwnam("nobody")
    return entry.pw_uid, entry.pw_gid


def hand_over(root: Path, user: tuple[int, int]) -> None:
    """Gives the user everything under root, root included."""
    for p in [root] + list(root.rglob("*")):
        os.lchown(p, *user)


def run_in_terminal(argv: list, timeout: int, keys: bytes, console: bool,
                    **kw) -> tuple[subprocess.CompletedProcess | None, str]:
    """Runs the host program with an 80 x 25 pseudo-terminal as its controlling
    terminal, the keys already typed. Its screen is what the terminal received
    (returned as standard error); standard output goes to the terminal too when
    console is true, else into a file (the reader of a pipe would own the keys)."""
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
