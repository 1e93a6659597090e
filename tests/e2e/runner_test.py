#!/usr/bin/env python3
"""The end-to-end runner's own machinery where a fault would pass unseen: the
FAT volumes it makes and patches (checked with mtools, an independent
reader), the sparse files it makes on the host, and the tree keys it must
refuse."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import freedos  # noqa: E402
import schema  # noqa: E402
import world  # noqa: E402

HAVE_MTOOLS = all(shutil.which(t) for t in ("mformat", "mcopy", "mmd", "mdir"))


def listed_sizes(target: str, directory: str) -> dict[str, int]:
    """Name -> size of the files of a directory, as mdir lists them."""
    env = dict(os.environ, **freedos.MTOOLS_ENV)
    out = subprocess.run(["mdir", "-i", target, f"::/{directory}"], env=env, check=True,
                         capture_output=True, text=True).stdout
    found = (re.match(r"(\S+) +(\S+) +(\d+) +\d{4}-\d\d-\d\d ", line) for line in out.splitlines())
    return {f"{m[1]}.{m[2]}": int(m[3]) for m in found if m}


class Work(unittest.TestCase):
    def setUp(self) -> None:
        self.dir = Path(tempfile.mkdtemp(prefix="koz-runner-test-"))

    def tearDown(self) -> None:
        shutil.rmtree(self.dir, ignore_errors=True)


@unittest.skipUnless(HAVE_MTOOLS, "mtools is not installed")
class FatDisks(Work):
    def make(self, fat: int, drive_c: bool) -> tuple[Path, str]:
        """A disk holding a root file and, three levels down, a directory of
        40 files (more than a 512-byte cluster's 16 entries). On a small FAT32
        disk (512-byte clusters) a file copied before that directory is made
        takes clusters up to past 65,536, so that its first cluster needs the
        entry's high word."""
        src = self.dir / f"src{fat}{drive_c}"
        sub = src / "WORK" / "SUB" / "DEEP"
        sub.mkdir(parents=True)
        (src / "ROOT.DAT").write_bytes(b"abc")
        if fat == 32 and not drive_c:
            with open(src / "WORK" / "FILL.DAT", "wb") as f:
                f.truncate(34 * 1000 * 1000)
        for n in range(40):
            (sub / f"F{n:02d}.DAT").write_bytes(b"x")
        image = self.dir / f"{fat}{drive_c}.IMG"
        target = freedos.make_disk(image, "C_DRIVE", 0, fat, drive_c)
        freedos.fill_disk(target, src, {})
        return image, target

    def test_the_type_and_size_of_each_disk(self) -> None:
        for fat, drive_c, least, most in [(16, True, 32 << 20, 64 << 20), (32, False, 40 << 20, 64 << 20),
                                          (32, True, (2 << 30) + 1, 4 << 30)]:
            with self.subTest(fat=fat, drive_c=drive_c):
                image, _ = self.make(fat, drive_c)
                with open(image, "rb") as f:
                    self.assertEqual(f.read(512)[446 + 4], {16: 0x06, 32: 0x0C}[fat])  # the partition type
                    self.assertEqual(freedos.Volume.read(f).fat_bits, fat)
                self.assertTrue(least <= image.stat().st_size <= most)
                self.assertLess(image.stat().st_blocks * 512, 64 << 20, "the image is not sparse")

    def test_sizes_set_in_the_entries_are_what_mtools_reads(self) -> None:
        for fat, drive_c in [(16, False), (32, False), (32, True)]:
            with self.subTest(fat=fat, drive_c=drive_c):
                image, target = self.make(fat, drive_c)
                freedos.set_sizes(image, {"WORK/SUB/DEEP/F39.DAT": 4294967295, "root.dat": 3000000000})
                self.assertEqual(listed_sizes(target, "")["ROOT.DAT"], 3000000000)
                sizes = listed_sizes(target, "WORK/SUB/DEEP")
                self.assertEqual(sizes.pop("F39.DAT"), 4294967295)
                self.assertEqual(set(sizes.values()), {1})

    def test_a_missing_entry(self) -> None:
        image, target = self.make(32, False)
        for path in ("WORK/SUB/DEEP/NONE.DAT", "ROOT.DAT/X.DAT", "NONE/F00.DAT"):
            with self.subTest(path=path):
                with self.assertRaises(freedos.ImageError):
                    freedos.set_sizes(image, {path: 5})
        freedos.set_sizes(image, {"WORK/SUB/DEEP/NONE.DAT": 5, "WORK/SUB/DEEP/F00.DAT": 7}, missing_ok=True)
        self.assertEqual(listed_sizes(target, "WORK/SUB/DEEP")["F00.DAT"], 7)


class SparseFiles(Work):
    def test_host_files(self) -> None:
        world.build_tree(self.dir, {"A.DAT": {"text": "head", "size": 3000000000, "sparse": True},
                                  "B.DAT": {"text": "needle", "hole": 5000000000}})
        a, b = self.dir / "A.DAT", self.dir / "B.DAT"
        self.assertEqual((a.stat().st_size, b.stat().st_size), (3000000000, 5000000006))
        for p in (a, b):
            self.assertLess(p.stat().st_blocks * 512, world.SPARSE_SLACK)
        with open(a, "rb") as f:
            self.assertEqual(f.read(8), b"head\0\0\0\0")
        with open(b, "rb") as f:
            f.seek(4999999999)
            self.assertEqual(f.read(), b"\0needle")

    def test_for_a_disk_image_only_the_contents_are_written(self) -> None:
        sizes: dict[str, tuple[int, int]] = {}
        world.build_tree(self.dir, {"W/A.DAT": {"text": "head", "size": 100000000, "sparse": True},
                                  "W/B.DAT": {"size": 10}}, sizes)
        self.assertEqual((self.dir / "W/A.DAT").read_bytes(), b"head")
        self.assertEqual((self.dir / "W/B.DAT").stat().st_size, 10)
        self.assertEqual(sizes, {"W/A.DAT": (100000000, 4)})


class TreeKeys(unittest.TestCase):
    def test_cases_refused_and_taken(self) -> None:
        big = {"size": 3000000000, "sparse": True}
        table = [
            ({"tree": {"A": {"sparse": True}}}, "needs its size"),
            ({"tree": {"A": {"size": 5, "sparse": 1}}}, "sparse must be true or false"),
            ({"tree": {"A": {"hole": -1}}, "only": "host", "why": "x"}, "hole must be"),
            ({"tree": {"A": {"size": 20 << 20}}}, "sparse = true"),
            ({"tree": {"A": {"hole": 10}}}, "hole: FreeDOS"),
            ({"tree": {"A": {"size": 5000000000, "sparse": True}}, "only": "dos", "why": "x"}, "larger than"),
            ({"tree": {"A": {"text": "x", "hole": 4294967295}}, "only": "dosbox", "why": "x"}, "larger than"),
            ({"tree": {"A": big}, "expect": {"files": {"a": "text"}}}, "not read back"),
            ({"drives": {"D": {"B/A": big}}, "expect": {"files": {"D:B\\A": {"contains": ["x"]}}}}, "not read back"),
            ({"fat": 16}, "must say why"),
            ({"fat": 12, "why": "x"}, "fat: expected"),
            ({"fat": 16, "why": "x", "only": "dosbox"}, "does not run there"),
            ({"tree": {"A": big}, "expect": {"files": {"A": True}}}, None),
            ({"tree": {"A": {"size": 5000000000, "sparse": True}}, "only": "host", "why": "x"}, None),
            ({"tree": {"A": {"text": "x", "hole": 4294967290}}, "only": ["host", "dosbox"], "why": "x"}, None),
            ({"fat": 16, "why": "x", "only": "dos"}, None),
        ]
        for case, refusal in table:
            with self.subTest(case=case):
                if refusal is None:
                    schema.validate_case(case)
                    continue
                with self.assertRaises(schema.CaseError) as caught:
                    schema.validate_case(case)
                self.assertIn(refusal, str(caught.exception))


if __name__ == "__main__":
    unittest.main()
