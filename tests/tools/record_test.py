#!/usr/bin/env python3
"""The result files of bench/record.py: a recorded run's file holds the command
line and exit status over exactly what the run printed; a skipped run or a run
without --record writes none."""
import io
import os
import sys
import tempfile
import unittest
from pathlib import Path
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'bench'))
import record  # noqa: E402

PRINTED = "tree: 3 files\n\n| a | b |\n|---|---|\n| 1 | 2.50 |\n"


def figures(status):
    def main():
        print(PRINTED, end="")
        return status
    return main


class ResultFiles(unittest.TestCase):
    def run_recorded(self, argv, status):
        with tempfile.TemporaryDirectory() as d, mock.patch.object(record, "RESULTS", Path(d) / "results"), \
                mock.patch.object(sys, "argv", argv), mock.patch("sys.stderr"), \
                mock.patch("sys.stdout", io.StringIO()):
            got = record.run(figures(status), "probe", [("python", [sys.executable, "--version"])],
                             record.profile("full"))
            files = sorted((Path(d) / "results").glob("*")) if (Path(d) / "results").exists() else []
            return got, [(f.name, f.read_text()) for f in files]

    def test_recorded_run_keeps_exactly_what_it_printed(self):
        for status in (0, 1):
            got, files = self.run_recorded(["probe.py", "--profile", "tiny", "--record"], status)
            self.assertEqual(got, status)
            self.assertEqual(len(files), 1)
            name, text = files[0]
            self.assertRegex(name, r"^probe-\d{4}-\d\d-\d\d\.txt$")
            header, printed = text.split("\n\n", 1)
            self.assertEqual(printed, PRINTED)
            self.assertIn("command: python3 bench/probe.py --profile tiny --record", header)
            self.assertIn(f"exit status: {status}", header)
            self.assertIn("profile: tiny, not the default full", header)
            self.assertRegex(header, r"python: Python \d")

    def test_no_file_when_skipped_or_not_asked(self):
        for argv, status in ((["probe.py", "--record"], record.SKIPPED), (["probe.py"], 0)):
            got, files = self.run_recorded(argv, status)
            self.assertEqual((got, files), (status, []))


if __name__ == "__main__":
    unittest.main()
