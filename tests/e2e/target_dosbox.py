"""The DOSBox target: KOZ.COM in a headless DOSBox, the drives mounted folders."""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

from dos_batch import read_back, stage_runner_files
from floppy import copy_out_floppy, make_full_floppy
from runs import Outcome, run_process
from schema import Case, RUNNER_DRIVE, decode_bytes
from world import host_cwd, make_drives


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
