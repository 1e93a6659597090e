"""What every target shares for a run: the outcome it leaves, the programs it
starts (one at a time, each within its time limit), and its argument texts."""

from __future__ import annotations

import dataclasses
import os
import signal
import subprocess
import tempfile
import threading
from pathlib import Path

from schema import Case


def screen_lines(text: str) -> list[str]:
    """Screen rows compared as lines: trailing blanks stripped, trailing empty
    rows dropped."""
    lines = [line.rstrip(" ") for line in text.replace("\r\n", "\n").split("\n")]
    while lines and not lines[-1]:
        lines.pop()
    return lines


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


def case_args(case: Case) -> str:
    """The argument text; trailing blanks never reach a DOS program."""
    return case.data.get("args", "").rstrip(" ")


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
