#!/usr/bin/env python3
"""The DOS figures: KOZ.COM's file size, and the largest free memory block a
program sees at the DOS prompt and while KOZ.COM runs it as its /X command,
measured in DOSBox (memsize 16, DOSBox's default) with MEMFREE.COM, which
prints the largest free block in bytes.

    python3 bench/dosmem.py [--com build/KOZ.COM] [--helpers build/dos-helpers]
"""
import argparse
import os
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]
CONF = "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n" \
       "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--com", default=str(TOP / "build" / "KOZ.COM"))
    ap.add_argument("--helpers", default=str(TOP / "build" / "dos-helpers"))
    opts = ap.parse_args()
    com = Path(opts.com)
    with tempfile.TemporaryDirectory() as scratch:
        d = Path(scratch)
        (d / "KOZ.COM").write_bytes(com.read_bytes())
        (d / "MEMFREE.COM").write_bytes((Path(opts.helpers) / "MEMFREE.COM").read_bytes())
        (d / "ONE.TXT").write_bytes(b"x\r\n")
        (d / "RUN.BAT").write_bytes(b"@echo off\r\nMEMFREE > PROMPT.OUT\r\n"
                                    b"KOZ *.TXT /O0 /X=MEMFREE > CHILD.OUT\r\n")
        (d / "dosbox.conf").write_text(CONF)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=scratch)
        subprocess.run(["dosbox", "-conf", str(d / "dosbox.conf"), "-noconsole", "-c", f'mount c "{d}"',
                        "-c", "c:", "-c", "call RUN.BAT", "-c", "exit"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)

        def number(name):
            words = [w for w in (d / name).read_bytes().decode("ascii", "replace").split() if w.isdigit()]
            return int(words[-1]) if words else None

        prompt, child = number("PROMPT.OUT"), number("CHILD.OUT")
    size = com.stat().st_size
    print(f"KOZ.COM: {size} bytes")
    print(f"largest free block at the prompt: {prompt} bytes ({prompt / 1024:.1f} KiB)")
    print(f"largest free block for a /X child: {child} bytes ({child / 1024:.1f} KiB)")
    print(f"held by KOZ.COM and the command interpreter it starts: {prompt - child} bytes")
    return 0 if child is not None and child >= 560 * 1024 else 1


if __name__ == "__main__":
    sys.exit(main())
