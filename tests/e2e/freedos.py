"""FreeDOS as a target of the end-to-end runner: a real DOS kernel and command
interpreter (the FreeDOS kernel with FreeCOM), booted headless in QEMU from a
diskette that holds the system, the program and the runner's files, with the
case's drives as FAT16 hard disks, or FAT32 ones (C: then a partition of
3 GiB, past the 2 GiB that FAT16 can hold). The images are made and read
back with mtools; one QEMU runs per case.

The system files are not part of the project: they are found in the folder
named by KOZ_FREEDOS or --freedos, else in shared/freedos beside the
repository. Without them, or without QEMU and mtools, the target is skipped.

FAT keeps a directory's entries in the order they were made, so each
directory is filled as DOSBox delivers a mounted one: its subdirectories
sorted by name, then its other entries sorted by name (the volume label is
the first entry of each root).
"""

from __future__ import annotations

import dataclasses
import os
import shutil
import struct
import subprocess
from pathlib import Path

SYSTEM_FILES = ("KERNEL.SYS", "COMMAND.COM", "BOOT144.BIN")
TOOLS = ("qemu-system-i386", "mformat", "mcopy", "mmd", "mattrib")
DEFAULT_PLACE = Path(__file__).resolve().parents[3] / "shared" / "freedos"

# Ends QEMU from DOS: mov al,0; out 0F4h,al (the isa-debug-exit port); int 20h.
QEXIT_COM = bytes.fromhex("b000e6f4cd20")

# /F skips the kernel's two-second wait for F5 and F8. The shell's environment
# is as large as DOSBox's (1088 bytes), so that room arithmetic agrees.
CONFIG_SYS = "SWITCHES=/F /N\r\nSHELL=A:\\COMMAND.COM A:\\ /E:1088 /P\r\n"
# The permanent shell runs the case's batch file, then ends the machine.
AUTOEXEC_BAT = "@echo off\r\nCALL A:\\RUN.BAT\r\nA:\\QEXIT.COM\r\n"

# The drive the runner's files are on: the boot diskette.
RUNNER_DRIVE = "A"
# Hard disks C: to F: are QEMU's four IDE places, in this order.
DISK_LETTERS = "CDEF"

SECTOR = 512
PARTITION_START = 63            # sectors: the first track holds the MBR
HEADS, SECTORS_PER_TRACK = 16, 63
MIN_DISK_BYTES = 32 * 1024 * 1024
MAX_DISK_BYTES = 1024 * 1024 * 1024
FAT_TYPES = (16, 32)
# The partition type of each, in the MBR: FAT16 of 32 MiB or more, FAT32 by LBA.
PARTITION_TYPES = {16: 0x06, 32: 0x0C}
# A FAT32 volume has at least 65,525 clusters (fewer make it FAT16, whatever
# its boot sector says), so even with 512-byte clusters a disk takes 40 MiB.
FAT32_MIN_CLUSTERS = 65525
FAT32_MIN_DISK_BYTES = 40 * 1024 * 1024
# C: on FAT32 is larger than 2 GiB, so that every case runs on such a
# partition (a sparse image: only what is written takes room).
FAT32_DRIVE_C_BYTES = 3 * 1024 * 1024 * 1024

# mtools: 8.3 names only, no long-name entries; times read and written as UTC,
# which is the local time of every target.
MTOOLS_ENV = {"MTOOLS_NO_VFAT": "1", "TZ": "UTC", "MTOOLS_SKIP_CHECK": "1"}


def find_system(explicit: Path | None) -> tuple[Path | None, str]:
    """The folder of the FreeDOS files, or None and why the target cannot run."""
    place = explicit or (Path(os.environ["KOZ_FREEDOS"]) if os.environ.get("KOZ_FREEDOS") else DEFAULT_PLACE)
    missing = [name for name in SYSTEM_FILES if not (place / name).is_file()]
    if missing:
        return None, f"no FreeDOS files ({', '.join(missing)}) in {place}; set KOZ_FREEDOS to their folder"
    tools = [t for t in TOOLS if shutil.which(t) is None]
    if tools:
        return None, f"{', '.join(tools)} not installed (tools/deps.sh installs qemu-system-x86 and mtools)"
    return place, ""


class ImageError(Exception):
    """An image could not be made or read back."""


def mtools(args: list[str], **kw) -> None:
    env = dict(os.environ, **MTOOLS_ENV, **kw.pop("env", {}))
    done = subprocess.run(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, **kw)
    if done.returncode != 0:
        raise ImageError(f"{' '.join(args[:3])} ...: {done.stdout.decode(errors='replace').strip()}")


# --- Hard disks -------------------------------------------------------------------

def chs(lba: int) -> bytes:
    """The three CHS bytes of a partition entry for a sector (the last cylinder
    that CHS can name stands for any beyond it)."""
    cylinder, rest = divmod(lba, HEADS * SECTORS_PER_TRACK)
    head, sector = divmod(rest, SECTORS_PER_TRACK)
    if cylinder > 1023:
        cylinder, head, sector = 1023, HEADS - 1, SECTORS_PER_TRACK - 1
    return bytes([head, (sector + 1) | (cylinder >> 8) << 6, cylinder & 0xFF])


def tree_bytes(root: Path) -> int:
    total = 0
    for here, _, names in os.walk(root):
        for name in names:
            p = Path(here, name)
            if p.is_file() and not p.is_symlink():
                total += p.stat().st_size
    return total


def disk_bytes(content_bytes: int, fat: int, drive_c: bool) -> int:
    """The size of the image of a disk that holds that much."""
    size = max(MIN_DISK_BYTES, (content_bytes * 2 + 16 * 1024 * 1024 + 0xFFFFF) & ~0xFFFFF)
    if size > MAX_DISK_BYTES:
        raise ImageError(f"the tree of {content_bytes} bytes does not fit a test disk")
    if fat == 32:
        size = max(size, FAT32_DRIVE_C_BYTES if drive_c else FAT32_MIN_DISK_BYTES)
    return size


def make_disk(image: Path, label: str, content_bytes: int, fat: int = 16, drive_c: bool = False) -> str:
    """A hard disk image with one FAT16 (type 06h) or FAT32 (type 0Ch)
    partition at sector 63, formatted with the label; the mtools name of that
    partition."""
    size = disk_bytes(content_bytes, fat, drive_c)
    sectors = size // SECTOR
    count = sectors - PARTITION_START
    mbr = bytearray(SECTOR)
    mbr[446:462] = (bytes([0x80]) + chs(PARTITION_START) + bytes([PARTITION_TYPES[fat]]) + chs(sectors - 1)
                    + struct.pack("<II", PARTITION_START, count))
    mbr[510:512] = b"\x55\xAA"
    with open(image, "wb") as f:
        f.write(mbr)
        f.truncate(size)
    target = f"{image}@@{PARTITION_START * SECTOR}"
    options = []
    if fat == 32:
        # The largest cluster (up to 4 KiB) that still leaves enough of them.
        per_cluster = next(n for n in (8, 4, 2, 1) if count // n >= FAT32_MIN_CLUSTERS + 2048 or n == 1)
        options = ["-F", "-c", str(per_cluster)]
    mtools(["mformat", "-i", target] + options + ["-v", label, "-T", str(count), "-h", str(HEADS),
            "-s", str(SECTORS_PER_TRACK), "-H", str(PARTITION_START), "::"])
    with open(image, "rb") as f:
        made = Volume.read(f)
    if made.fat_bits != fat:
        raise ImageError(f"{image.name}: mformat made FAT{made.fat_bits} ({made.clusters} clusters), not FAT{fat}")
    clear_label_time(image)
    return target


# --- Reading and patching a FAT volume --------------------------------------------

@dataclasses.dataclass
class Volume:
    """The layout of the FAT volume of a partition, from its boot sector
    (offsets in bytes from the start of the image). The FAT type follows from
    the number of clusters, as the kernel decides it."""
    cluster_bytes: int
    fat_at: int
    fat_bits: int
    root_at: int          # FAT12 and FAT16: the root directory's own region
    root_bytes: int
    root_cluster: int     # FAT32: the first cluster of the root directory
    data_at: int          # cluster 2
    clusters: int

    @classmethod
    def read(cls, f, base: int = PARTITION_START * SECTOR) -> "Volume":
        f.seek(base)
        boot = f.read(SECTOR)
        sector, per_cluster, reserved, fats, root_entries, small_total, _, fat16_sectors = struct.unpack_from(
            "<HBHBHHBH", boot, 11)
        if boot[510:512] != b"\x55\xAA" or not sector or not per_cluster:
            raise ImageError("no FAT boot sector at the partition")
        total = small_total or struct.unpack_from("<I", boot, 32)[0]
        fat_sectors = fat16_sectors or struct.unpack_from("<I", boot, 36)[0]
        root_sectors = (root_entries * 32 + sector - 1) // sector
        first_data = reserved + fats * fat_sectors + root_sectors
        clusters = (total - first_data) // per_cluster
        fat_bits = 12 if clusters < 4085 else 16 if clusters < FAT32_MIN_CLUSTERS else 32
        return cls(cluster_bytes=per_cluster * sector, fat_at=base + reserved * sector, fat_bits=fat_bits,
                   root_at=base + (reserved + fats * fat_sectors) * sector, root_bytes=root_sectors * sector,
                   root_cluster=struct.unpack_from("<I", boot, 44)[0] if fat_bits == 32 else 0,
                   data_at=base + first_data * sector, clusters=clusters)

    def next_cluster(self, f, cluster: int) -> int:
        if self.fat_bits == 32:
            f.seek(self.fat_at + cluster * 4)
            return struct.unpack("<I", f.read(4))[0] & 0x0FFFFFFF
        if self.fat_bits == 16:
            f.seek(self.fat_at + cluster * 2)
            return struct.unpack("<H", f.read(2))[0]
        f.seek(self.fat_at + cluster * 3 // 2)
        word = struct.unpack("<H", f.read(2))[0]
        return word >> 4 if cluster % 2 else word & 0xFFF

    def slots(self, f, first_cluster: int):
        """The offset of every 32-byte slot of a directory: the root region
        (first cluster 0, FAT12 and FAT16) or the directory's cluster chain."""
        if first_cluster == 0 and self.fat_bits != 32:
            yield from range(self.root_at, self.root_at + self.root_bytes, 32)
            return
        cluster = first_cluster or self.root_cluster
        for _ in range(self.clusters):
            if not 2 <= cluster < self.clusters + 2:
                return
            at = self.data_at + (cluster - 2) * self.cluster_bytes
            yield from range(at, at + self.cluster_bytes, 32)
            cluster = self.next_cluster(f, cluster)
        raise ImageError("a directory's cluster chain runs in a loop")

    def entry_at(self, f, path: str) -> int | None:
        """The offset of the directory entry of a path ("WORK/A.TXT", any
        case), or None when there is none."""
        cluster = 0
        parts = path.strip("/").split("/")
        for depth, part in enumerate(parts):
            name, _, ext = part.upper().partition(".")
            wanted = name.encode("cp437").ljust(8) + ext.encode("cp437").ljust(3)
            found = None
            for at in self.slots(f, cluster):
                f.seek(at)
                entry = f.read(32)
                if entry[0] == 0:
                    break
                if entry[0] != 0xE5 and entry[11] & 0x0F != 0x0F and entry[0:11] == wanted:
                    found = at, entry
                    break
            if found is None:
                return None
            at, entry = found
            if depth == len(parts) - 1:
                return at
            if not entry[11] & 0x10:
                return None
            cluster = struct.unpack_from("<H", entry, 26)[0] | (
                struct.unpack_from("<H", entry, 20)[0] << 16 if self.fat_bits == 32 else 0)
            if cluster == 0:
                return None
        return None


def set_sizes(image: Path, sizes: dict[str, int], missing_ok: bool = False) -> None:
    """Writes the 32-bit size field (offset 28) of the directory entries of
    files (path -> size), leaving their clusters as they are: a file can then
    seem to hold up to 4 GiB - 1 bytes without them being written."""
    with open(image, "r+b") as f:
        volume = Volume.read(f)
        for path, size in sizes.items():
            at = volume.entry_at(f, path)
            if at is None:
                if missing_ok:
                    continue
                raise ImageError(f"{image.name}: no directory entry for {path}")
            f.seek(at + 28)
            f.write(struct.pack("<I", size))


def clear_label_time(image: Path) -> None:
    """Gives the volume label, the first entry of the root directory, date and
    time 0, as DOSBox gives a mounted folder's label (mformat stamps it now)."""
    with open(image, "r+b") as f:
        volume = Volume.read(f)
        root = next(volume.slots(f, 0))
        f.seek(root)
        entry = bytearray(f.read(32))
        if entry[11] & 0x08:
            entry[13:20] = bytes(7)   # creation time and date, last access date
            entry[22:26] = bytes(4)   # time and date written
            f.seek(root)
            f.write(entry)


def dos_order(names: list[str]) -> list[str]:
    return sorted(names, key=lambda n: n.upper())


def fill_disk(target: str, root: Path, attributes: dict[str, set[str]]) -> None:
    """Copies the host tree at root onto the disk, every directory in DOSBox's
    order, with the host times; then sets the attributes: R for a file its
    owner may not write, and the letters the case asks for (path -> letters)."""
    pending = [(root, "")]
    while pending:
        here, inside = pending.pop(0)
        entries = list(here.iterdir())
        dirs = dos_order([p.name for p in entries if p.is_dir()])
        files = dos_order([p.name for p in entries if not p.is_dir()])
        # Directories made in one call share a time; mtools takes it from
        # SOURCE_DATE_EPOCH, so a run of directories with the same time is one call.
        run: list[str] = []
        run_time = None
        for name in dirs + [None]:
            when = int((here / name).stat().st_mtime) if name else None
            if run and (name is None or when != run_time):
                mtools(["mmd", "-i", target] + run, env={"SOURCE_DATE_EPOCH": str(run_time)})
                run = []
            if name is not None:
                run.append(f"::{inside}/{name}")
                run_time = when
        for start in range(0, len(files), 500):
            chunk = files[start:start + 500]
            mtools(["mcopy", "-m", "-i", target] + [str(here / n) for n in chunk] + [f"::{inside}/"])
        readonly = [f"::{inside}/{n}" for n in files if not (here / n).stat().st_mode & 0o200]
        if readonly:
            mtools(["mattrib", "-i", target, "+r"] + readonly)
        pending += [(here / n, f"{inside}/{n}") for n in dirs]
    for path, letters in attributes.items():
        flags = [f"+{x.lower()}" for x in sorted(letters)]
        mtools(["mattrib", "-i", target] + flags + [f"::/{path.strip('/')}"])


def copy_out(target: str, dest: Path) -> None:
    """Every file and directory of a disk into dest, with their times."""
    dest.mkdir(parents=True, exist_ok=True)
    mtools(["mcopy", "-s", "-n", "-m", "-i", target, "::/*", str(dest) + "/"])


# --- The boot diskette ------------------------------------------------------------

def make_diskette(image: Path, system: Path, files: Path) -> None:
    """A 1.44 MB boot diskette with FreeDOS and every file of the folder files."""
    mtools(["mformat", "-C", "-i", str(image), "-f", "1440", "-B", str(system / "BOOT144.BIN"), "::"])
    (files / "QEXIT.COM").write_bytes(QEXIT_COM)
    (files / "CONFIG.SYS").write_bytes(CONFIG_SYS.encode())
    (files / "AUTOEXEC.BAT").write_bytes(AUTOEXEC_BAT.encode())
    mtools(["mcopy", "-i", str(image), str(system / "KERNEL.SYS"), str(system / "COMMAND.COM")] +
           [str(p) for p in sorted(files.iterdir())] + ["::/"])


def read_diskette(image: Path, dest: Path, pattern: str) -> None:
    """The diskette's files that match pattern, copied into dest (none is no error)."""
    env = dict(os.environ, **MTOOLS_ENV)
    subprocess.run(["mcopy", "-n", "-i", str(image), f"::/{pattern}", str(dest) + "/"], env=env,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


# The guest's clock follows the instructions it runs (8 ns each), not the
# host's: on a loaded host the BIOS's disk waits otherwise see time jump, and
# one boot in a few hangs in the kernel's disk set-up (InitDisk). With
# sleep=off, time the guest spends waiting is skipped at once.
ICOUNT = "shift=3,sleep=off"


def qemu_command(diskette: Path, disks: list[Path], floppy_b: Path | None, monitor: Path) -> list[str]:
    argv = ["qemu-system-i386", "-display", "none", "-m", "16", "-no-reboot", "-icount", ICOUNT,
            "-nic", "none", "-serial", "none", "-parallel", "none",
            "-monitor", "none", "-qmp", f"unix:{monitor},server=on,wait=off",
            "-drive", f"file={diskette},format=raw,if=floppy,index=0", "-boot", "a",
            "-device", "isa-debug-exit,iobase=0xf4,iosize=0x04"]
    if floppy_b is not None:
        argv += ["-drive", f"file={floppy_b},format=raw,if=floppy,index=1"]
    for index, disk in enumerate(disks):
        argv += ["-drive", f"file={disk},format=raw,if=ide,index={index},media=disk"]
    return argv


def screen_of_hung_machine(monitor: Path, dump: Path) -> str:
    """The text screen of a machine that has not ended, read through its
    QMP socket (the text memory at B8000h), for the report of a run that hangs."""
    import json
    import socket
    try:
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as sock:
            sock.settimeout(10)
            sock.connect(str(monitor))
            replies = sock.makefile("r")
            replies.readline()  # the greeting
            for command in ({"execute": "qmp_capabilities"},
                            {"execute": "pmemsave", "arguments": {"val": 0xB8000, "size": 4000,
                                                                   "filename": str(dump)}}):
                sock.sendall(json.dumps(command).encode() + b"\n")
                while "return" not in json.loads(replies.readline()):
                    pass
    except (OSError, ValueError) as e:
        return f"(the screen could not be read: {e})"
    if not dump.exists():
        return "(the screen could not be read)"
    cells = dump.read_bytes()[0:4000:2]
    rows = [cells[i:i + 80].replace(b"\0", b" ").decode("cp437").rstrip() for i in range(0, len(cells), 80)]
    while rows and not rows[-1]:
        rows.pop()
    return "\n".join(rows)
