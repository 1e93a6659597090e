#!/usr/bin/env python3
"""The DOS figures: KOZ.COM's file size, and the largest free memory block a
program sees at the DOS prompt and while KOZ.COM runs it as its /X command,
measured with MEMFREE.COM, which prints the largest free block in bytes: in
DOSBox (memsize 16, DOSBox's default) and under FreeDOS in QEMU (16 MiB, the
kernel and FreeCOM of the FreeDOS target of the end-to-end tests; there the
/X command runs in a second FreeCOM). FreeDOS is left out, saying why, when
its files or QEMU are missing. It also prints what KOZ.COM keeps of its
memory while it searches and while a command runs (from KOZ.ELF beside KOZ.COM, as the build's
memory map does) and whether the goals are met: KOZ.COM keeps at most 52 KB,
a child sees at least 585 KiB in DOSBox and 345 KiB under FreeDOS. The exit
status is 1 when a figure that could be measured misses its goal.

    python3 bench/dosmem.py [--com build/KOZ.COM] [--helpers build/dos-helpers] [--freedos DIR]
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(TOP / "tests" / "e2e"))
import freedos  # noqa: E402  (the FAT disks and the boot diskette of the FreeDOS target)
import record  # noqa: E402  (the result files of --record)

RUN_BAT = b"@echo off\r\nMEMFREE > PROMPT.OUT\r\nKOZ *.TXT /O0 /X=MEMFREE > CHILD.OUT\r\n"


def number(path):
    if not path.exists():
        return None
    words = [w for w in path.read_bytes().decode("ascii", "replace").split() if w.isdigit()]
    return int(words[-1]) if words else None


def freedos_figures(com, helpers, place):
    """(prompt, child) under FreeDOS, or None and why not."""
    system, why = freedos.find_system(place)
    if system is None:
        return None, why
    with tempfile.TemporaryDirectory() as scratch:
        d = Path(scratch)
        tree = d / "tree"
        tree.mkdir()
        (tree / "KOZ.COM").write_bytes(com.read_bytes())
        (tree / "MEMFREE.COM").write_bytes((helpers / "MEMFREE.COM").read_bytes())
        (tree / "ONE.TXT").write_bytes(b"x\r\n")
        (tree / "MEM.BAT").write_bytes(RUN_BAT)
        target = freedos.make_disk(d / "c.img", "C_DRIVE", 0)
        freedos.fill_disk(target, tree, {})
        files = d / "a"
        files.mkdir()
        (files / "RUN.BAT").write_bytes(b"@echo off\r\nC:\r\nCALL MEM.BAT\r\n")
        freedos.make_diskette(d / "a.img", system, files)
        argv = ["qemu-system-i386", "-display", "none", "-m", "16", "-no-reboot", "-icount", freedos.ICOUNT,
                "-nic", "none", "-serial", "none", "-parallel", "none", "-monitor", "none",
                "-drive", f"file={d / 'a.img'},format=raw,if=floppy,index=0", "-boot", "a",
                "-drive", f"file={d / 'c.img'},format=raw,if=ide,index=0,media=disk",
                "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
        subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=120, check=False)
        out = d / "out"
        freedos.copy_out(target, out)
        return (number(out / "PROMPT.OUT"), number(out / "CHILD.OUT")), ""


KEEP_GOAL = 52 * 1024
CHILD_GOALS = {"DOSBox": 585 * 1024, "FreeDOS": 345 * 1024}


def verdict(ok):
    return "goal met" if ok else "GOAL MISSED"


def report(where, prompt, child):
    """Prints the figures of one system; False when the child's goal is missed."""
    if prompt is None or child is None:
        print(f"{where}: no figures (the run did not write them)")
        return False
    goal = CHILD_GOALS[where]
    print(f"{where}: largest free block at the prompt: {prompt} bytes ({prompt / 1024:.1f} KiB)")
    print(f"{where}: largest free block for a /X child: {child} bytes ({child / 1024:.1f} KiB);"
          f" goal {goal // 1024} KiB: {verdict(child >= goal)}")
    print(f"{where}: held by KOZ.COM and the command interpreter it starts: {prompt - child} bytes")
    return child >= goal


def kept_bytes(elf):
    """The bytes KOZ.COM keeps from its PSP on, while it searches and while a
    command runs (from the link's symbols in KOZ.ELF), or None for either."""
    try:
        out = subprocess.run(["nm", str(elf)], check=True, capture_output=True, text=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None, None
    symbols = {parts[2]: int(parts[0], 16) * 16 for parts in map(str.split, out.splitlines()) if len(parts) == 3}
    return symbols.get("__program_paragraphs"), symbols.get("__resident_paragraphs")
CONF = "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n" \
       "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--com", default=str(TOP / "build" / "KOZ.COM"))
    ap.add_argument("--helpers", default=str(TOP / "build" / "dos-helpers"))
    ap.add_argument("--freedos", type=Path)
    ap.add_argument("--record", action="store_true",
                    help="also write what is printed to bench/results/dosmem-YYYY-MM-DD.txt")
    opts = ap.parse_args()
    com = Path(opts.com)
    with tempfile.TemporaryDirectory() as scratch:
        d = Path(scratch)
        (d / "KOZ.COM").write_bytes(com.read_bytes())
        (d / "MEMFREE.COM").write_bytes((Path(opts.helpers) / "MEMFREE.COM").read_bytes())
        (d / "ONE.TXT").write_bytes(b"x\r\n")
        (d / "RUN.BAT").write_bytes(RUN_BAT)
        (d / "dosbox.conf").write_text(CONF)
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy", HOME=scratch)
        subprocess.run(["dosbox", "-conf", str(d / "dosbox.conf"), "-noconsole", "-c", f'mount c "{d}"',
                        "-c", "c:", "-c", "call RUN.BAT", "-c", "exit"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120, check=False)
        prompt, child = number(d / "PROMPT.OUT"), number(d / "CHILD.OUT")
    print(f"KOZ.COM: {com.stat().st_size} bytes")
    ok = True
    searching, kept = kept_bytes(com.with_suffix(".ELF"))
    if searching is not None:
        print(f"KOZ.COM: keeps {searching} bytes while it searches")
    if kept is None:
        print("KOZ.COM: what it keeps while a command runs is unknown (no KOZ.ELF beside it)")
    else:
        print(f"KOZ.COM: keeps {kept} bytes while a command runs; goal {KEEP_GOAL // 1024} KB: {verdict(kept <= KEEP_GOAL)}")
        ok = kept <= KEEP_GOAL
    ok = report("DOSBox", prompt, child) and ok
    figures, why = freedos_figures(com, Path(opts.helpers), opts.freedos)
    if figures is None:
        print(f"FreeDOS: left out: {why}")
    else:
        ok = report("FreeDOS", *figures) and ok
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(record.run(main, "dosmem", [("dosbox", ["dosbox", "-version"]),
                                         ("qemu", ["qemu-system-i386", "--version"])],
                            record.freedos_facts))
