"""A full floppy disk for the DOS targets (DOSBox's imgmount, FreeDOS's B:)."""

from __future__ import annotations

from pathlib import Path


# A 360 KiB FAT12 image for DOSBox's imgmount: 512-byte sectors, 1 KiB
# clusters, 354 of them. All but the free ones belong to FILL.DAT, so a
# program that writes more than the free bytes finds the disk full, as DOS
# reports it. Afterwards the files of its root directory are copied out to a
# host directory, where the case's file checks find them.

FLOPPY_SECTOR = 512
FLOPPY_CLUSTER = 1024
FLOPPY_SECTORS = 720
FLOPPY_FAT_SECTORS = 2
FLOPPY_ROOT_ENTRIES = 112
FLOPPY_FIRST_DATA = 1 + 2 * FLOPPY_FAT_SECTORS + FLOPPY_ROOT_ENTRIES * 32 // FLOPPY_SECTOR  # sector 12
FLOPPY_CLUSTERS = (FLOPPY_SECTORS - FLOPPY_FIRST_DATA) * FLOPPY_SECTOR // FLOPPY_CLUSTER  # 354


def fat12_set(fat: bytearray, cluster: int, value: int) -> None:
    at = cluster * 3 // 2
    if cluster % 2 == 0:
        fat[at] = value & 0xFF
        fat[at + 1] = (fat[at + 1] & 0xF0) | (value >> 8)
    else:
        fat[at] = (fat[at] & 0x0F) | ((value & 0x0F) << 4)
        fat[at + 1] = value >> 4


def fat12_get(fat: bytes, cluster: int) -> int:
    at = cluster * 3 // 2
    word = fat[at] | fat[at + 1] << 8
    return word >> 4 if cluster % 2 else word & 0xFFF


def make_full_floppy(path: Path, free: int) -> None:
    image = bytearray(FLOPPY_SECTORS * FLOPPY_SECTOR)
    boot = (b"\xEB\x3C\x90" + b"KOZTEST " + FLOPPY_SECTOR.to_bytes(2, "little") + bytes([FLOPPY_CLUSTER // FLOPPY_SECTOR])
            + (1).to_bytes(2, "little") + bytes([2]) + FLOPPY_ROOT_ENTRIES.to_bytes(2, "little")
            + FLOPPY_SECTORS.to_bytes(2, "little") + bytes([0xFD]) + FLOPPY_FAT_SECTORS.to_bytes(2, "little")
            + (9).to_bytes(2, "little") + (2).to_bytes(2, "little") + bytes(8)
            + bytes([0, 0, 0x29]) + (0x19940307).to_bytes(4, "little") + b"NO NAME    " + b"FAT12   ")
    image[:len(boot)] = boot
    image[510:512] = b"\x55\xAA"
    fat = bytearray(FLOPPY_FAT_SECTORS * FLOPPY_SECTOR)
    fat[0:3] = b"\xFD\xFF\xFF"
    used = FLOPPY_CLUSTERS - free // FLOPPY_CLUSTER
    for c in range(2, 2 + used):
        fat12_set(fat, c, c + 1 if c + 1 < 2 + used else 0xFFF)
    for copy in range(2):
        at = (1 + copy * FLOPPY_FAT_SECTORS) * FLOPPY_SECTOR
        image[at:at + len(fat)] = fat
    if used:
        entry = (b"FILL    DAT" + bytes([0x20]) + bytes(10) + (0x6000).to_bytes(2, "little")
                 + (0x2821).to_bytes(2, "little") + (2).to_bytes(2, "little")
                 + (used * FLOPPY_CLUSTER).to_bytes(4, "little"))
        at = (1 + 2 * FLOPPY_FAT_SECTORS) * FLOPPY_SECTOR
        image[at:at + 32] = entry
    path.write_bytes(bytes(image))


def copy_out_floppy(image_path: Path, target: Path) -> None:
    """The files of the image's root directory (FILL.DAT aside) into target."""
    image = image_path.read_bytes()
    fat = image[FLOPPY_SECTOR:FLOPPY_SECTOR * (1 + FLOPPY_FAT_SECTORS)]
    target.mkdir(parents=True, exist_ok=True)
    root_at = (1 + 2 * FLOPPY_FAT_SECTORS) * FLOPPY_SECTOR
    for i in range(FLOPPY_ROOT_ENTRIES):
        e = image[root_at + 32 * i:root_at + 32 * (i + 1)]
        if e[0] == 0:
            break
        if e[0] == 0xE5 or e[11] & 0x18:
            continue
        name = e[0:8].decode("cp437").rstrip()
        ext = e[8:11].decode("cp437").rstrip()
        full = name + ("." + ext if ext else "")
        if full == "FILL.DAT":
            continue
        size = int.from_bytes(e[28:32], "little")
        cluster = int.from_bytes(e[26:28], "little")
        data = bytearray()
        while 2 <= cluster < 0xFF8 and len(data) < size:
            at = (FLOPPY_FIRST_DATA + (cluster - 2) * FLOPPY_CLUSTER // FLOPPY_SECTOR) * FLOPPY_SECTOR
            data += image[at:at + FLOPPY_CLUSTER]
            cluster = fat12_get(fat, cluster)
        (target / full).write_bytes(bytes(data[:size]))
